/*
 * Opens closed standard streams on /dev/null and turns SIGTERM and SIGINT into a flag, read
 * through the pointer from early_quit_flag.
 */
#include "early_start.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t quit_signalled = 0;

void early_open_closed_standard_streams(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    /* The lowest free number: `fd` itself, as the ones below it are open. */
    int opened = open("/dev/null", O_RDWR);
    /* Had opening 0 failed, the call for 1 could return 0: it is copied to 1, then released. */
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

static void note_quit(int signal_number) {
  (void)signal_number;
  quit_signalled = 1;
}

void early_hold_quit_signals(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = note_quit;
  sigemptyset(&action.sa_mask);
  /* Interrupted calls that can restart do so, hence a quit may show only in the flag. */
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
}

const volatile sig_atomic_t* early_quit_flag(void) { return &quit_signalled; }
