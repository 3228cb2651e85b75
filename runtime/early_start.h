// What the process does first, before the program's body and the web engine's
// libraries are loaded, and how it takes quit signals for the whole run. The
// program file (runtime/launcher.cpp) does it once, as its first step; the
// body's run time relies on it and never does it again. Needs nothing but the
// C library, as the program file does.
#pragma once

#include <unistd.h>

#include <atomic>

// How SIGTERM and SIGINT end the process. The early start's handler is their
// one owner from the first instruction to the end: the body only says where
// the event loop wakes up, and when the ending has begun.
struct QuitControl {
  // The exit code that a quit ends the process with: 0, or 101 once a failure
  // has been reported (runtime::note_failure).
  std::atomic<int> exitCode{0};
  // -1 until the event loop takes quits: a quit ends the process at once,
  // since nothing is shown and nothing can be lost yet, whatever the start
  // waits on (a display or a session bus that never answers). Then the write
  // end of the loop's wake-up pipe: a quit writes a byte there for the loop to
  // end as asked.
  std::atomic<int> wakeFd{-1};
  // Set once the ending has begun, by a quit or by the loop itself. The
  // deadline is armed then: whatever the loop is doing, the process ends with
  // `exitCode` kEndingDeadlineSeconds later. A quit that comes after that ends
  // the process at once.
  std::atomic<int> ending{0};
  // Set while `folder` names a folder of the run's own that a quit or the
  // deadline removes as it ends the process at once: the run's temporary
  // folder, which nothing fills before the loop runs. One that is no longer
  // empty then stays, for a later start to remove.
  std::atomic<int> hasFolder{0};
  char folder[4096];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");

// Time enough for a free loop to end and do its at-exit work (the web
// engine's work in flight finished, the temporary files removed).
inline constexpr unsigned kEndingDeadlineSeconds = 1;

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
