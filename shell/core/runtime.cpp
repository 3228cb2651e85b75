#include "runtime.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include <windows.h>

#include "fatal_stop.h"
#include "threads.h"

namespace kiosque::runtime {

void at_exit_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { std::fflush(stdout); });
}

void write_stderr(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void exit_process(int code) {
  at_exit_cleanup();
  std::fflush(stderr);
  ::_exit(code);
}

int start(void (*entry)()) {
  threads::set_current(threads::make_record("main"), GetCurrentThreadId());
  install_stack_overflow_handler();
  reserve_overflow_stack();
  // The main thread keeps its process name, so that ps and pgrep still show the
  // program; reports call it 'main'.
  int code = 0;
  try {
    entry();
  } catch (const FatalStop&) {
    // Already reported where it was raised.
    code = 101;
  }
  at_exit_cleanup();
  return code;
}

}  // namespace kiosque::runtime
