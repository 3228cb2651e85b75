// Recursion without end, to overflow the stack of the thread that runs it.
#pragma once

namespace test_support {

// Never reached; read at run time so that the compiler keeps the recursion.
inline volatile int never_this_deep = -1;

__attribute__((noinline)) inline int recurse_without_end(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == never_this_deep) return 0;
  return recurse_without_end(depth + 1) + frame[0];
}

}  // namespace test_support
