/*
 * A failure is reported where it is raised, then travels as a FatalStop; that type marks it as
 * already reported, so as_fatal_stop passes it through and reports only other exceptions.
 */
#include "fatal_stop.h"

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

void fatal_stop(std::string message, std::source_location location) {
  // Comes before the writing, so that a quit during the report already finds the failure code set.
  note_failure();
  write_stderr(fatal_stop_report(threads::current_name(), message, location));
  write_backtrace_if_wanted();
  throw FatalStop(std::move(message), location);
}

std::exception_ptr as_fatal_stop(std::exception_ptr failure, std::string_view context,
                                 std::source_location location) {
  std::string what;
  try {
    // Rethrowing reveals the type; `failure` must not be null.
    std::rethrow_exception(failure);
  } catch (const FatalStop&) {
    return failure;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "an unknown exception";
  }
  try {
    // Context "load: " and text "no file" give "load: no file"; the throw is caught just below to
    // get a pointer to the new stop.
    fatal_stop(std::string(context) + what, location);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace runtime
