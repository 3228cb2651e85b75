#include "fatal_stop.h"

#include <unistd.h>
// Windows has no execinfo: a report there comes without a back trace.
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KIOSQUE_HAS_BACKTRACE 1
#endif

#include <cstdlib>
#include <cstring>

#include "process.h"
#include "report.h"
#include "threads.h"

namespace runtime {

FatalStop::FatalStop(std::string message, std::source_location location)
    : message_(std::move(message)), location_(location) {}

std::string fatal_stop_report(const std::string& thread_name, const std::string& message,
                              const std::source_location& location) {
  std::string report;
  compose_stop_report([&report](std::string_view piece) { report += piece; }, thread_name, location, message);
  return report;
}

namespace {

// KIOSQUE_BACKTRACE asks for a back trace, as any value other than "0".
void write_backtrace_if_wanted() {
#ifdef KIOSQUE_HAS_BACKTRACE
  const char* value = std::getenv("KIOSQUE_BACKTRACE");
  if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) return;
  void* frames[64];
  int count = ::backtrace(frames, 64);
  write_stderr("stack backtrace:\n");
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
}

}  // namespace

void fatal_stop(std::string message, std::source_location location) {
  note_failure();
  write_stderr(fatal_stop_report(threads::current_name(), message, location));
  write_backtrace_if_wanted();
  throw FatalStop(std::move(message), location);
}

std::exception_ptr as_fatal_stop(std::exception_ptr failure, std::string_view context,
                                 std::source_location location) {
  std::string what;
  try {
    std::rethrow_exception(failure);
  } catch (const FatalStop&) {
    return failure;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "an unknown exception";
  }
  try {
    fatal_stop(std::string(context) + what, location);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace runtime
