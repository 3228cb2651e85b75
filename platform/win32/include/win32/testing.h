// What tests may steer in the stand-in: any call can be made to fail with a
// chosen error code. Never used by the program itself. The icon and bitmap
// calls have more controls of their own in win32/testing_icons.h.
#pragma once

#include <string_view>

#include "win32/types.h"

namespace win32::testing {

// The next `times` calls of `call` (its Windows name) fail with `error`.
void fail(std::string_view call, DWORD error, int times = 1);
// Forgets every pending failure.
void reset();

// How many thread handles CreateThread has given out and CloseHandle has not
// yet closed.
int open_thread_handles();

}  // namespace win32::testing

namespace win32::detail {

// Called by each stand-in call on entry: true (with the error set as the last
// error) when a test asked this call to fail now.
bool injected_failure(std::string_view call);

}  // namespace win32::detail
