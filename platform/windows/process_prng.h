// ProcessPrng, the system's generator, which no SDK header declares. The
// Linux stand-in declares it in its <windows.h>.
#pragma once

#include <windows.h>

extern "C" {
// Fills the buffer from the system's generator; it cannot fail and returns TRUE.
BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length);
}
