// The diagnostic text of a Windows error, as start-up failures show it.
#pragma once

#include <string>

#include <windows.h>

namespace orvelane {

// The error's code, its kind and the system's message for it:
//   Os { code: 8, kind: OutOfMemory, message: "Not enough memory ..." }
std::string system_error_diagnostic(DWORD code);

}  // namespace orvelane
