/*
 * Turns a Win32 error code into diagnostic text holding the number, a kind name and the system's
 * own message in quotes.
 */
#include "system_error.h"

#include <string_view>

#include "wide_text.h"

namespace orvelane {
namespace {

std::string_view error_kind(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "NotFound";
    case ERROR_ACCESS_DENIED: return "PermissionDenied";
    case ERROR_NOT_ENOUGH_MEMORY: return "OutOfMemory";
    case ERROR_INVALID_PARAMETER: return "InvalidInput";
    case ERROR_NOT_SUPPORTED: return "Unsupported";
    default: return "Uncategorized";
  }
}

std::string system_message(DWORD code) {
  wchar_t buffer[2048];
  // Inserts are ignored because no arguments are passed for placeholders such as %1.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                static_cast<DWORD>(std::size(buffer)), nullptr);
  if (length == 0) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
           std::to_string(GetLastError()) + ")";
  }
  // The length leaves out the terminating zero, so the view covers just the message.
  std::string message = from_wide(std::wstring_view(buffer, length));
  // The system ends its messages with a line break.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A backslash goes before each quote or backslash: a"b becomes "a\"b". Other characters, line
    // breaks included, are copied unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// On an English system, code 5 gives: Os { code: 5, kind: PermissionDenied, message: "Access is
// denied." }
std::string system_error_diagnostic(DWORD code) {
  return "Os { code: " + std::to_string(code) + ", kind: " + std::string(error_kind(code)) +
         ", message: " + quoted(system_message(code)) + " }";
}

}  // namespace orvelane
