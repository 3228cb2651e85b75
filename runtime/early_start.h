// What the process does first, before the program's body and the web engine's
// libraries are loaded, and how it takes quit signals for the whole run. The
// program file (runtime/launcher.cpp) does it once, as its first step; the
// body's run time relies on it and never does it again. Needs nothing but the
// C library, as the program file does.
#pragma once

#include <unistd.h>

#include "quit_control.h"

// The early start, once per process:
// - a closed standard input, output or error is opened on /dev/null: the first
//   file opened later would otherwise take its number, and reports meant for
//   standard error would be written into it (a display connection, say);
// - SIGPIPE is ignored: a report written to a standard error whose reader has
//   gone is lost, and the exit code stays what it was;
// - SIGTERM and SIGINT are taken as QuitControl says.
QuitControl* early_start();

// The ending has begun: arms the deadline, once. True for the call that began
// it. Safe in a signal handler.
inline bool begin_ending(QuitControl& control) {
  if (control.ending.exchange(1) != 0) return false;
  alarm(kEndingDeadlineSeconds);
  return true;
}

// The entry of the program's body, which the program file loads and calls with
// the early start's control.
extern "C" __attribute__((visibility("default"))) int orvelane_body_main(QuitControl* quits);
inline constexpr char kBodyEntryName[] = "orvelane_body_main";
