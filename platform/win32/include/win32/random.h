#pragma once

#include "win32/types.h"

extern "C" {
// Fills the buffer from the system's generator; it cannot fail and returns TRUE.
BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length);
}
