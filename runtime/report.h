// How the run time's reports reach standard error. Header-only and on the C
// library alone, so that the program file, which stops before the run time is
// loaded, reports in the same form.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

}  // namespace runtime
