// How the run time's reports reach standard error. Header-only and on the C
// library alone, so that the program file, which stops before the run time is
// loaded, reports in the same form and with the same back trace.
#pragma once

#include <unistd.h>
// Windows has no execinfo: a report there comes without a back trace.
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define RUNTIME_HAS_BACKTRACE 1
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <source_location>
#include <string_view>

namespace runtime {

// Writes the text to standard error with one write, as long as the system
// takes it whole. A process without standard error, or whose standard error
// has no reader left, loses the text; that is not an error.
inline void write_stderr(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// A fatal stop's report, piece by piece into `append` (called with each
// std::string_view): "thread '<name>' stopped at <file>:<line>:<column>:", a
// line feed, the message (the pieces of `message`, one after the other) and a
// line feed.
template <typename Append, typename... Message>
void compose_stop_report(Append&& append, std::string_view thread_name, const std::source_location& location,
                         const Message&... message) {
  auto decimal = [&append](std::uint_least32_t number) {
    char digits[10];
    std::size_t at = sizeof digits;
    do {
      digits[--at] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    append(std::string_view(digits + at, sizeof digits - at));
  };
  append("thread '");
  append(thread_name);
  append("' stopped at ");
  append(location.file_name());
  append(":");
  decimal(location.line());
  append(":");
  decimal(location.column());
  append(":\n");
  (append(std::string_view(message)), ...);
  append("\n");
}

// After a fatal stop's report: a back trace of the calling thread, when
// KIOSQUE_BACKTRACE asks for one, as any value other than "" and "0".
inline void write_backtrace_if_wanted() {
#ifdef RUNTIME_HAS_BACKTRACE
  const char* value = std::getenv("KIOSQUE_BACKTRACE");
  if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) return;
  void* frames[64];
  int count = ::backtrace(frames, 64);
  write_stderr("stack backtrace:\n");
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
#endif
}

}  // namespace runtime
