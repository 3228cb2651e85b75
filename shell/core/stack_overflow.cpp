/*
 * Start-up calls both functions before the entry; here they do nothing.
 */
#include "runtime.h"

namespace kiosque::runtime {

void install_stack_overflow_handler() {}
void reserve_overflow_stack() {}

}  // namespace kiosque::runtime
