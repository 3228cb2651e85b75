#include <cwctype>
#include <string_view>

#include <windows.h>

#include "win32/testing.h"

namespace {

// Stand-in module handles: addresses of private objects, never dereferenced.
HINSTANCE__* const own_module = reinterpret_cast<HINSTANCE__*>(0x400000);
HINSTANCE__* const kernel32_module = reinterpret_cast<HINSTANCE__*>(0x7ff00000);

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

}  // namespace

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
  if (win32::detail::injected_failure("GetModuleHandleW")) return nullptr;
  if (moduleName == nullptr) return own_module;
  if (equal_ignoring_case(moduleName, L"kernel32.dll") || equal_ignoring_case(moduleName, L"kernel32")) {
    return kernel32_module;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

namespace win32::detail {
// What GetModuleHandleW(nullptr) gives, for the calls that take the module.
HMODULE own_module_handle() { return own_module; }

// Each area of the stand-in registers the functions that it exports from
// kernel32 (see threads.cpp); unknown names are not found.
FARPROC kernel32_export(std::string_view name);
}  // namespace win32::detail

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  if (win32::detail::injected_failure("GetProcAddress")) return nullptr;
  if (module == kernel32_module) {
    if (FARPROC found = win32::detail::kernel32_export(procName)) return found;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
