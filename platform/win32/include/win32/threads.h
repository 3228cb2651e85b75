#pragma once

#include "win32/types.h"

// Threads on POSIX threads, with the Windows semantics that the program relies
// on: a stack size taken as a reservation (address space set aside, pages
// committed only as they are touched), a handle that must be closed, a wait
// that reaps the thread, and a stack guarantee kept as an alternate signal
// stack on which a stack overflow can still be reported.

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PULONG = ULONG*;
using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

extern "C" {
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL WINAPI CloseHandle(HANDLE handle);
HANDLE WINAPI GetCurrentThread();
DWORD WINAPI GetCurrentThreadId();
BOOL WINAPI SetThreadStackGuarantee(PULONG stackSizeInBytes);
}
// SetThreadDescription, HRESULT (HANDLE thread, PCWSTR description), is not
// declared: older systems lack it, so the program looks it up at run time with
// GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription").
