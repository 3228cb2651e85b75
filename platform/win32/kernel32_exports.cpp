#include <string_view>

#include <windows.h>

extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace win32::detail {

// The kernel32 functions that the program looks up at run time.
FARPROC kernel32_export(std::string_view name) {
  if (name == "SetThreadDescription") return reinterpret_cast<FARPROC>(&SetThreadDescription);
  return nullptr;
}

}  // namespace win32::detail
