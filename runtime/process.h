// The run time's start-up and end of the process: what happens before the
// program's entry runs and after the last of its work.
#pragma once

#include <string>

struct QuitControl;

namespace runtime {

// The stack kept back on each thread of ours for reporting a stack overflow.
inline constexpr unsigned long kOverflowStackReserve = 0x5000;

// The exit code of a start that failed.
inline constexpr int kFailedStartExitCode = 101;

// Runs the program's entry on the process's first thread, registered as
// "main", inside a catch-all: whatever leaves the entry is reported as a fatal
// stop and makes the exit code kFailedStartExitCode. `quits` is the early
// start's control of quit signals (runtime/early_start.h), where the program
// file made one. Runs the at-exit clean-up once and returns the exit code.
int start(void (*entry)(), QuitControl* quits = nullptr);

// A failure has been reported: from now on a quit signal, or the ending's
// deadline, ends the process with kFailedStartExitCode, not 0. Called by every
// fatal stop.
void note_failure();

// The early start's control of quits that `start` was given, if any.
QuitControl* quits();

// On POSIX systems only (runtime/quits.cpp), where the early start takes the
// quit signals:

// From now on a quit signal asks the event loop to end instead of ending the
// process at once: returns the read end of a pipe (close-on-exec, non-blocking)
// that becomes readable when one comes. -1 where no early start took the
// signals, or the pipe cannot be made; quits then stay as they were.
int take_quits_in_loop();

// While set, a quit or the ending's deadline that ends the process at once
// removes `folder` first, if it is empty: a folder of the run's own that
// nothing fills before the event loop runs. Empty: no folder any more.
void remove_when_ending_at_once(const std::string& folder);

// The ending has begun (a quit, the last window gone, a fatal stop in the
// loop): from now on the process ends within the early start's deadline
// whatever the loop waits on, and a quit ends it at once.
void begin_ending();

// Flushes standard output, once per process whoever calls it.
void at_exit_cleanup();

// The at-exit clean-up, then the end of the process with `code`. Static
// destructors do not run: the web engine's objects are not torn down.
[[noreturn]] void exit_process(int code);

// Installs, once per process, the handler that reports a thread that overflows
// its stack: "thread '<name>' has overflowed its stack" on standard error, then
// an abnormal end. Only a fault in the guard page of a registered thread's
// stack counts; any other fault goes to the handler that was there before.
void install_stack_overflow_handler();

// Keeps kOverflowStackReserve bytes back on the calling thread, on which the
// report can still be written once the thread's own stack is exhausted.
void reserve_overflow_stack();

// Records the calling thread's stack and the name to report for it; called by
// threads::set_current. `name` must outlive the thread's registration.
void note_current_thread_stack(const char* name);

}  // namespace runtime
