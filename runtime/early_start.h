/* What the run time does before anything else, written in C so that the
   program's launcher can do it before it loads the program's body. */
#pragma once

#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __ELF__
#define EARLY_START_HIDDEN __attribute__((visibility("hidden")))
#define EARLY_START_EXPORTED __attribute__((visibility("default")))
#else
#define EARLY_START_HIDDEN
#define EARLY_START_EXPORTED
#endif

/* A launcher may start us with standard input, output or error closed. The
   first file opened later would then take that number, and reports meant for
   standard error would be written into it (a display connection, say). Each
   closed one is opened on /dev/null, where a lost report stays harmless. */
EARLY_START_HIDDEN void early_open_closed_standard_streams(void);

/* From here until the event loop takes them over, a SIGTERM or SIGINT is only
   noted in this copy's flag, so that it can end the run with exit code 0 once
   the loop can act on it. */
EARLY_START_HIDDEN void early_hold_quit_signals(void);
EARLY_START_HIDDEN const volatile sig_atomic_t* early_quit_flag(void);

/* The entry of the program's body, which the launcher loads and calls with
   its own flag: what it held before the body's run time took over. */
EARLY_START_EXPORTED int orvelane_body_main(const volatile sig_atomic_t* quit_held);
#define EARLY_START_BODY_ENTRY "orvelane_body_main"

#ifdef __cplusplus
}
#endif
