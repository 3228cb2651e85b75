/*
 * Reports a fatal condition on standard error and then throws it as a FatalStop. The report goes
 * out before the throw, so it is written even where a caller catches the exception.
 */
#include "fatal_stop.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "runtime.h"
#include "threads.h"

namespace kiosque {

FatalStop::FatalStop(std::string message, std::source_location location)
    : message_(std::move(message)), location_(location) {}

std::string fatal_stop_report(const std::string& thread_name, const std::string& message,
                              const std::source_location& location) {
  std::string report = "thread '" + thread_name + "' stopped at " + location.file_name() + ":" +
                       std::to_string(location.line()) + ":" + std::to_string(location.column()) +
                       ":\n" + message + "\n";
  return report;
}

namespace {

// KIOSQUE_BACKTRACE asks for a back trace, as any value other than "0".
bool backtrace_wanted() {
  // Unset, empty and "0" mean no; "00" or "no" mean yes.
  const char* value = std::getenv("KIOSQUE_BACKTRACE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void fatal_stop(std::string message, std::source_location location) {
  runtime::write_stderr(fatal_stop_report(threads::current_name(), message, location));
  if (backtrace_wanted()) {
    // At most 64 frames are listed; backtrace_symbols_fd writes straight to the descriptor and
    // allocates no memory for the text, unlike backtrace_symbols.
    void* frames[64];
    int count = ::backtrace(frames, 64);
    runtime::write_stderr("stack backtrace:\n");
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  }
  throw FatalStop(std::move(message), location);
}

}  // namespace kiosque
