#include <string_view>

#include <windows.h>

namespace win32::detail {

// The kernel32 functions that the program looks up at run time. Threads add
// SetThreadDescription here.
FARPROC kernel32_export(std::string_view name) {
  (void)name;
  return nullptr;
}

}  // namespace win32::detail
