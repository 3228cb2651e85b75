/*
 * Gives the program a per-thread error code and the system's English text for it. A failing call
 * stores a code with SetLastError, the caller picks it up with GetLastError, and FormatMessageW
 * turns it into a line of UTF-16 text. FormatMessageW reports its own failures through the same
 * code, so a caller has to read the code first and ask for the text afterwards.
 */
#include <cstring>
#include <string_view>

#include <windows.h>

#include "win32/testing.h"

namespace {

// One code for each thread, so a call that fails on one thread cannot change what another is about
// to read.
thread_local DWORD last_error = ERROR_SUCCESS;

// The system's messages for the errors that the stand-in reports.
std::string_view system_message(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_MR_MID_NOT_FOUND:
      return "The system cannot find message text for message number 0x%1 in the message file for %2.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The specified resource type cannot be found in the image file.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "The specified resource name cannot be found in the image file.";
    default: return {};
  }
}

}  // namespace

extern "C" DWORD WINAPI GetLastError() { return last_error; }
extern "C" void WINAPI SetLastError(DWORD code) { last_error = code; }

extern "C" DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                                       va_list*) {
  if (win32::detail::injected_failure("FormatMessageW")) return 0;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view message = system_message(messageId);
  // An empty text is system_message's answer for a code outside its table.
  if (message.empty()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The messages are ASCII; each ends with CR LF, then the terminating zero.
  DWORD length = static_cast<DWORD>(message.size()) + 2;
  // size counts characters and must leave room for the zero: "Access is denied." has 17, so length
  // is 19 and size must be at least 20.
  if (size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (std::size_t i = 0; i < message.size(); ++i) buffer[i] = static_cast<WCHAR>(message[i]);
  buffer[length - 2] = L'\r';
  buffer[length - 1] = L'\n';
  buffer[length] = L'\0';
  return length;
}
