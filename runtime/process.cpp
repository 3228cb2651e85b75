#include "process.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include <windows.h>

#include "fatal_stop.h"
#include "threads.h"

namespace runtime {
namespace {

volatile sig_atomic_t* early_quit_exit_code = nullptr;

}  // namespace

void note_failure() {
  if (early_quit_exit_code != nullptr) *early_quit_exit_code = kFailedStartExitCode;
}

void at_exit_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { std::fflush(stdout); });
}

void exit_process(int code) {
  at_exit_cleanup();
  std::fflush(stderr);
  ::_exit(code);
}

int start(void (*entry)(), volatile sig_atomic_t* quit_exit_code) {
  early_quit_exit_code = quit_exit_code;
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
