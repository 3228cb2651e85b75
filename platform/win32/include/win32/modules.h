#pragma once

#include "win32/types.h"

// Modules: the program's own (GetModuleHandleW with a null name) and the system
// modules whose functions the program looks up at run time.
extern "C" {
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
}
