#include "process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include <windows.h>

#include "early_start.h"
#include "fatal_stop.h"
#include "threads.h"

namespace runtime {
namespace {

QuitControl* quit_control = nullptr;

}  // namespace

void note_failure() {
  if (quit_control != nullptr) quit_control->exitCode = kFailedStartExitCode;
}

int take_quits_in_loop() {
  int ends[2];
  if (quit_control == nullptr || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  quit_control->wakeFd = ends[1];
  return ends[0];
}

void remove_when_ending_at_once(const std::string& folder) {
  if (quit_control == nullptr) return;
  quit_control->hasFolder = 0;
  if (folder.empty() || folder.size() >= sizeof quit_control->folder) return;
  std::memcpy(quit_control->folder, folder.c_str(), folder.size() + 1);
  quit_control->hasFolder = 1;
}

void begin_ending() {
  if (quit_control != nullptr) ::begin_ending(*quit_control);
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

int start(void (*entry)(), QuitControl* quits) {
  quit_control = quits;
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
