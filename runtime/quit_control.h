// What the program file's early start (early_start.h) and the program's body
// share about quitting.
#pragma once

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
