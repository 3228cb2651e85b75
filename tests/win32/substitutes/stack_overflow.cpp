// The run time's stack-overflow report for the Windows test program: the
// shell's own report is written for POSIX signals, and an overflow is not
// under test here. Keeping the stack back is SetThreadStackGuarantee's work,
// which the context-creation thread calls itself.
#include "runtime/process.h"

namespace runtime {

void install_stack_overflow_handler() {}
void reserve_overflow_stack() {}
void note_current_thread_stack(const char*) {}

}  // namespace runtime
