#include "fatal_stop.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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
  const char* value = std::getenv("KIOSQUE_BACKTRACE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// One write for the whole report; a process without standard error loses the
// text but not its exit code.
void write_stderr(const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void fatal_stop(std::string message, std::source_location location) {
  write_stderr(fatal_stop_report(threads::current_name(), message, location));
  if (backtrace_wanted()) {
    void* frames[64];
    int count = ::backtrace(frames, 64);
    write_stderr("stack backtrace:\n");
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  }
  throw FatalStop(std::move(message), location);
}

}  // namespace kiosque
