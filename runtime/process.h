// The run time's start-up and end of the process: what happens before the
// program's entry runs and after the last of its work.
#pragma once

#include <signal.h>

#include <string_view>

namespace runtime {

// The stack kept back on each thread of ours for reporting a stack overflow.
inline constexpr unsigned long kOverflowStackReserve = 0x5000;

// Runs the program's entry on the process's first thread, registered as
// "main", inside a catch-all: whatever leaves the entry is reported as a fatal
// stop and makes the exit code 101. Before anything else it opens closed
// standard streams on /dev/null and starts holding SIGTERM and SIGINT (see
// quit_signal_held); `quit_held_before` is the flag of a launcher that held
// them before this. Runs the at-exit clean-up once and returns the exit code.
int start(void (*entry)(), const volatile sig_atomic_t* quit_held_before = nullptr);

// Whether a SIGTERM or SIGINT came since start() began holding them. The event
// loop asks once it has installed its own handlers for them: such a signal
// ends the run with exit code 0, as one that reaches the loop does.
bool quit_signal_held();

// Writes the text to standard error with one write, as long as the system
// takes it whole. A process without standard error loses the text; that is
// not an error.
void write_stderr(std::string_view text);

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
