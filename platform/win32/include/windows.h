// Linux stand-in for the few Windows calls that the program makes. It declares
// only what the program uses, with the Windows names, types and semantics, so
// that the program's own code is written once against Windows and runs here.
// Everything a test may steer lives in namespace win32 (see win32/testing.h).
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/modules.h"
#include "win32/random.h"
#include "win32/threads.h"
#include "win32/icons.h"
