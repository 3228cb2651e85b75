/* The program file: a small launcher that loads the program's body, the
   shared object of the same path with ".so" added, and runs it. Loading the
   web engine's libraries takes tens of milliseconds; closed standard streams
   and an early SIGTERM or SIGINT are taken care of before that starts. It
   needs nothing but the C library. */
#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "early_start.h"

static void write_all(const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= (size_t)written;
  }
}

/* A failed start, reported as the run time reports a fatal stop. */
static int stop(int line, const char* message, const char* detail) {
  char number[16];
  int at = (int)sizeof number - 1;
  number[at] = '\0';
  do {
    number[--at] = (char)('0' + line % 10);
    line /= 10;
  } while (line > 0 && at > 0);
  write_all("thread 'main' stopped at runtime/launcher.c:");
  write_all(number + at);
  write_all(":\n");
  write_all(message);
  write_all(detail != NULL ? detail : "");
  write_all("\n");
  return 101;
}

int main(void) {
  early_open_closed_standard_streams();
  early_hold_quit_signals();

  char path[PATH_MAX + sizeof ".so"];
  ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0 || length >= PATH_MAX) return stop(__LINE__, "cannot find the program's own file", NULL);
  memcpy(path + length, ".so", sizeof ".so");

  /* As if the program had been linked with it: global, so that plug-ins that
     the toolkit loads later see the same symbols, and bound lazily, so that
     the libraries' thousands of functions are looked up only when called. The
     body itself was linked with every symbol it needs defined. */
  void* body = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
  if (body == NULL) return stop(__LINE__, "cannot load the program's body: ", dlerror());
  __typeof__(&orvelane_body_main) entry = (__typeof__(&orvelane_body_main))dlsym(body, EARLY_START_BODY_ENTRY);
  if (entry == NULL) return stop(__LINE__, "the program's body has no entry: ", dlerror());
  return entry(early_quit_flag());
}
