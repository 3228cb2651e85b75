#include "process.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include <windows.h>

#include "fatal_stop.h"
#include "quit_control.h"
#include "threads.h"

namespace runtime {
namespace {

QuitControl* quit_control = nullptr;

}  // namespace

void note_failure() {
  if (quit_control != nullptr) quit_control->exitCode = kFailedStartExitCode;
}

QuitControl* quits() { return quit_control; }

void at_exit_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { std::fflush(stdout); });
}

void exit_process(int code) {
  at_exit_cleanup();
  std::fflush(stderr);
  ::_exit(code);
}

int start(void (*entry)(), QuitControl* control) {
  quit_control = control;
  threads::set_current(threads::make_record("main"), GetCurrentThreadId());
  install_stack_overflow_handler();
  reserve_overflow_stack();
  // The main thread keeps its process name, so that ps and pgrep still show the
  // program; reports call it 'main'.
  int code = 0;
  try {
    entry();
  } catch (...) {
    // A fatal stop reported itself where it was raised; anything else gets
    // its report here.
    as_fatal_stop(std::current_exception(), "the program stopped on an exception that nothing caught: ");
    code = kFailedStartExitCode;
  }
  at_exit_cleanup();
  return code;
}

}  // namespace runtime
