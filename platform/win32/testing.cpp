#include "win32/testing.h"

#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace {

struct PendingFailure {
  std::string call;
  DWORD error;
  int times;
};

std::mutex failures_lock;
std::vector<PendingFailure> failures;

}  // namespace

namespace win32::testing {

void fail(std::string_view call, DWORD error, int times) {
  std::lock_guard lock(failures_lock);
  failures.push_back({std::string(call), error, times});
}

void reset() {
  std::lock_guard lock(failures_lock);
  failures.clear();
}

}  // namespace win32::testing

namespace win32::detail {

bool injected_failure(std::string_view call) {
  std::lock_guard lock(failures_lock);
  // The oldest entry for a call is used first, so queued errors come out in order.
  for (auto it = failures.begin(); it != failures.end(); ++it) {
    if (it->call != call) continue;
    SetLastError(it->error);
    // Erasing invalidates the iterator, hence the return straight after.
    if (--it->times == 0) failures.erase(it);
    return true;
  }
  return false;
}

}  // namespace win32::detail
