// Fatal stops: the way start-up fails. A stop writes its report once, where it
// is raised (the stopping thread, the failing step's source location and the
// message), then unwinds as a FatalStop exception to the edge of its thread,
// releasing what the thread holds on the way.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace runtime {

class FatalStop : public std::exception {
 public:
  FatalStop(std::string message, std::source_location location);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::source_location& location() const noexcept { return location_; }

 private:
  std::string message_;
  std::source_location location_;
};

// Writes the report to standard error and throws FatalStop.
[[noreturn]] void fatal_stop(std::string message,
                             std::source_location location = std::source_location::current());

// Whatever left a thread's work, as a reported fatal stop: a FatalStop comes
// back as it is, since it reported itself; anything else is reported now,
// with `context` before its text, and the new stop comes back.
std::exception_ptr as_fatal_stop(std::exception_ptr failure, std::string_view context,
                                 std::source_location location = std::source_location::current());

// The report as written, without the back trace; for tests and for the loop,
// which re-raises a stop that happened inside a callback.
std::string fatal_stop_report(const std::string& thread_name, const std::string& message,
                              const std::source_location& location);

}  // namespace runtime
