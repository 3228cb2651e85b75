#include "diagnostic_text.h"

#include <glib.h>
#include <unicode/uchar.h>

#include <cstdio>

namespace orvelane {
namespace {

// Control characters, and the characters that a terminal or an editor shows
// as nothing or that move the rest of the line: format characters (bidi
// overrides and isolates, zero-width characters, the byte-order mark, the
// soft hyphen), the line and paragraph separators, and every other
// default-ignorable code point (Hangul fillers, variation selectors, the
// combining grapheme joiner, and those not yet assigned, which a program that
// does not know them must draw as nothing).
bool is_hidden(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
  }
}

// Appends the character at `at` as it is shown; returns its length in bytes.
std::size_t append_character(std::string& out, std::string_view text, std::size_t at) {
  char escaped[16];
  if (text[at] == '\0') {
    out += "\\0";
    return 1;
  }
  gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
    out += escaped;
    return 1;
  }
  auto length = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[at])]);
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\t') {
    out += "\\t";
  } else if (is_hidden(c)) {
    std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
    out += escaped;
  } else {
    out.append(text.substr(at, length));
  }
  return length;
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) at += append_character(out, text, at);
  return out;
}

std::string printable_character(std::string_view text, std::size_t at) {
  std::string out;
  if (at < text.size()) append_character(out, text, at);
  return out;
}

}  // namespace orvelane
