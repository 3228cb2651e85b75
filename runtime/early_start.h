// What the process does first, before the program's body and the web engine's
// libraries are loaded. The program file (runtime/launcher.cpp) does it once,
// as its first step; the body's run time relies on it and never does it again.
// Needs nothing but the C library, as the program file does.
#pragma once

#include <signal.h>

// The early start, once per process:
// - a closed standard input, output or error is opened on /dev/null: the first
//   file opened later would otherwise take its number, and reports meant for
//   standard error would be written into it (a display connection, say);
// - SIGPIPE is ignored: a report written to a standard error whose reader has
//   gone is lost, and the exit code stays what it was;
// - a SIGTERM or SIGINT ends the process at once with the exit code held in
//   the returned flag: 0, or 101 once a failure has been reported (see
//   runtime::note_failure). Before the event loop nothing is shown and nothing can be
//   lost, whatever the start is waiting on (a display or a session bus that
//   never answers); the loop puts its own handlers in place once it can take
//   the quit itself.
volatile sig_atomic_t* early_start();

// The entry of the program's body, which the program file loads and calls with
// the early start's flag.
extern "C" __attribute__((visibility("default"))) int orvelane_body_main(volatile sig_atomic_t* quit_exit_code);
inline constexpr char kBodyEntryName[] = "orvelane_body_main";
