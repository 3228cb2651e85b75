// Text that came from outside (a settings document, a version text) as an
// error message shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelane {

// Whole UTF-8 characters as they are; control characters, zero bytes, format
// characters (bidi overrides, zero-width characters, U+FEFF), the line and
// paragraph separators and the other default-ignorable code points (U+3164,
// the variation selectors) escaped ("\n", "\r", "\t", "\0", "\u{1b}",
// "\u{202e}", "\u{fe0f}"); each byte that is not part of a valid UTF-8
// character as "\xC3". The result holds no zero byte, so an exception's
// what() shows all of it, and nothing in it hides or reorders what follows.
std::string printable_text(std::string_view text);

// The character that begins at byte `at` of the text, shown as printable_text
// shows it: the one byte there when no valid UTF-8 character begins there.
std::string printable_character(std::string_view text, std::size_t at);

}  // namespace orvelane
