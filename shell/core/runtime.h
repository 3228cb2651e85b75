// The run time's start-up and end of the process: what happens before the
// program's entry runs and after the last of its work.
#pragma once

namespace kiosque::runtime {

// Runs the program's entry on the process's first thread, registered as
// "main", inside a catch-all: a fatal stop that leaves the entry makes the exit
// code 101. Runs the at-exit clean-up once and returns the exit code.
int start(void (*entry)());

// Flushes standard output, once per process whoever calls it.
void at_exit_cleanup();

// The at-exit clean-up, then the end of the process with `code`. Static
// destructors do not run: the web engine's objects are not torn down.
[[noreturn]] void exit_process(int code);

// Installs the report for a thread that overflows its stack, and keeps stack
// back on the calling thread for that report.
void install_stack_overflow_handler();
void reserve_overflow_stack();

}  // namespace kiosque::runtime
