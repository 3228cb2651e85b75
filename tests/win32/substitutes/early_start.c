/* What the run time does first, for the Windows test program: the early
   start is written for POSIX descriptors and signals, and neither is under
   test here. */
#include "runtime/early_start.h"

static volatile sig_atomic_t quit_signalled = 0;

void early_open_closed_standard_streams(void) {}
void early_hold_quit_signals(void) {}
const volatile sig_atomic_t* early_quit_flag(void) { return &quit_signalled; }
