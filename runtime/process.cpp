#include "process.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include <windows.h>

#include "early_start.h"
#include "fatal_stop.h"
#include "threads.h"

namespace runtime {
namespace {

// A quit signal that came before start(), while a launcher held it.
const volatile sig_atomic_t* held_before_start = nullptr;

}  // namespace

bool quit_signal_held() {
  return *early_quit_flag() != 0 || (held_before_start != nullptr && *held_before_start != 0);
}

void at_exit_cleanup() {
  static std::once_flag once;
  std::call_once(once, [] { std::fflush(stdout); });
}

void write_stderr(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void exit_process(int code) {
  at_exit_cleanup();
  std::fflush(stderr);
  ::_exit(code);
}

int start(void (*entry)(), const volatile sig_atomic_t* quit_held_before) {
  early_open_closed_standard_streams();
  early_hold_quit_signals();
  held_before_start = quit_held_before;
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
    code = 101;
  }
  at_exit_cleanup();
  return code;
}

}  // namespace runtime
