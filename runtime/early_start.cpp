#include "early_start.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

QuitControl control;

void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, as the ones below it are open.
    int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

[[noreturn]] void end_at_once() {
  if (control.hasFolder.load() != 0) rmdir(control.folder);
  _exit(control.exitCode.load());
}

void on_quit(int) {
  int wake = control.wakeFd.load();
  if (wake < 0 || !begin_ending(control)) end_at_once();
  int saved = errno;
  // Non-blocking: a full pipe already holds a wake-up.
  ssize_t written = write(wake, "q", 1);
  (void)written;
  errno = saved;
}

void on_deadline(int) { end_at_once(); }

void take(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The handler returns once the loop takes quits; what it interrupted goes on.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

QuitControl* early_start() {
  open_closed_standard_streams();
  signal(SIGPIPE, SIG_IGN);
  take(SIGTERM, on_quit);
  take(SIGINT, on_quit);
  take(SIGALRM, on_deadline);
  // A mask inherited from the starting process would hold the deadline back.
  sigset_t deadline;
  sigemptyset(&deadline);
  sigaddset(&deadline, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &deadline, nullptr);
  return &control;
}
