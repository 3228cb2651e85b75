#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <windows.h>

#include "fatal_stop.h"
#include "threads.h"

namespace runtime {
namespace {

volatile sig_atomic_t quit_signalled = 0;

// A launcher may start us with standard input, output or error closed. The
// first file opened later would then take that number, and reports meant for
// standard error would be written into it (a display connection, say). On
// /dev/null a lost report stays lost and harmless.
void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, as the ones below it are open.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// Until the event loop takes SIGTERM and SIGINT over, one of them is only
// noted, so that it ends the run with 0 once the loop can act on it.
void hold_quit_signals() {
  struct sigaction action {};
  action.sa_handler = [](int) { quit_signalled = 1; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

bool quit_signal_held() { return quit_signalled != 0; }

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

int start(void (*entry)()) {
  open_closed_standard_streams();
  hold_quit_signals();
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
