// The run time's start-up and end of the process: what happens before the
// program's entry runs and after the last of its work.
#pragma once

#include <signal.h>

namespace runtime {

// The stack kept back on each thread of ours for reporting a stack overflow.
inline constexpr unsigned long kOverflowStackReserve = 0x5000;

// The exit code of a start that failed.
inline constexpr int kFailedStartExitCode = 101;

// Runs the program's entry on the process's first thread, registered as
// "main", inside a catch-all: whatever leaves the entry is reported as a fatal
// stop and makes the exit code kFailedStartExitCode. `quit_exit_code` is the
// early start's flag (runtime/early_start.h), where the program file made one:
// the exit code with which a quit signal ends the process before the event
// loop takes such signals over. Runs the at-exit clean-up once and returns the
// exit code.
int start(void (*entry)(), volatile sig_atomic_t* quit_exit_code = nullptr);

// A failure has been reported: from now on a quit signal that comes before the
// event loop ends the process with kFailedStartExitCode, not 0. Called by every
// fatal stop.
void note_failure();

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
