// Texts for the Windows calls that take wide characters: UTF-16 where wchar_t
// has 16 bits (Windows), UTF-32 where it has 32 (the Linux stand-in).
#pragma once

#include <string>
#include <string_view>

namespace orvelane {

// Invalid UTF-8 or UTF-16 is replaced by U+FFFD.
std::wstring to_wide(std::string_view text);
std::string from_wide(std::wstring_view text);

}  // namespace orvelane
