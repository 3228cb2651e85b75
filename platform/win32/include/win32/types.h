/*
 * Maps the Windows type names onto fixed-width and pointer types, so that code written against
 * Windows compiles on Linux. DWORD, LONG and ULONG stay 32 bits even where long has 64, while
 * WCHAR follows the platform's wchar_t.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

using BOOL = int;
using BYTE = std::uint8_t;
using PBYTE = BYTE*;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LPDWORD = DWORD*;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using HRESULT = LONG;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;

// Distinct handle types, as the real headers declare them.
#define KIOSQUE_DECLARE_HANDLE(name) \
  struct name##__;                   \
  using name = name##__*
// An incomplete struct behind each name makes the compiler refuse an HICON passed as an HBITMAP,
// yet both still convert to HANDLE or HGDIOBJ.
KIOSQUE_DECLARE_HANDLE(HINSTANCE);
KIOSQUE_DECLARE_HANDLE(HICON);
KIOSQUE_DECLARE_HANDLE(HBITMAP);
KIOSQUE_DECLARE_HANDLE(HDC);
#undef KIOSQUE_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using FARPROC = void (*)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(~std::uintptr_t{0}))
// Keeps the low 16 bits, so 65537 becomes 1; the result is a number, not a readable string.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define S_OK (static_cast<HRESULT>(0))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
// Zero needs its own branch, or success would become the negative 0x80070000. Code 87 gives
// 0x80070057, which equals E_INVALIDARG.
#define HRESULT_FROM_WIN32(code) \
  ((code) == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (static_cast<DWORD>(code) & 0xFFFFu)))
