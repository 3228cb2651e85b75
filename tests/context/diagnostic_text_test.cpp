#include "src/context/diagnostic_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelane {
namespace {

using namespace std::string_literals;

TEST(DiagnosticText, ShowsWholeCharactersAndEscapesTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"main-1/a:b_c", "main-1/a:b_c"},
      {"back\\slash 'quoted' \"too\"", "back\\slash 'quoted' \"too\""},
      {"é € 😀 窓", "é € 😀 窓"},  // two, three and four bytes
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"a\0b"s, "a\\0b"},
      {"\0"s, "\\0"},
      {"\x1b[31m", "\\u{1b}[31m"},
      {"\x7f", "\\u{7f}"},
      {"\xc2\x85", "\\u{85}"},  // a control character of two bytes
      // Characters that show as nothing or reorder the rest of the line.
      {"ab\u202ec", "ab\\u{202e}c"},  // right-to-left override
      {"\u202a\u202b\u202c\u202d", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},  // isolates
      {"a\u200bb\u200c\u200d\u200e\u200f", "a\\u{200b}b\\u{200c}\\u{200d}\\u{200e}\\u{200f}"},
      {"\ufeff1", "\\u{feff}1"},
      {"a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
      {"co\u00adde", "co\\u{ad}de"},                // a soft hyphen
      {"\U000e0041", "\\u{e0041}"},                  // a tag character of four bytes
      // The other default-ignorable code points, drawn as nothing too.
      {"a\u115fb\u1160c", "a\\u{115f}b\\u{1160}c"},  // Hangul fillers
      {"\u3164\uffa0", "\\u{3164}\\u{ffa0}"},
      {"e\u034f\u0301", "e\\u{34f}\u0301"},  // the combining grapheme joiner; the accent stays
      {"\u17b4\u17b5", "\\u{17b4}\\u{17b5}"},
      {"\u180b\u180c\u180d\u180f", "\\u{180b}\\u{180c}\\u{180d}\\u{180f}"},
      {"\u2764\ufe0f\ufe00", "\u2764\\u{fe0f}\\u{fe00}"},  // variation selectors
      {"\u845b\U000e0100\U000e01ef", "\u845b\\u{e0100}\\u{e01ef}"},
      {"\u2065\ufff0\ufff8", "\\u{2065}\\u{fff0}\\u{fff8}"},  // not yet assigned
      {"\U000e0000\U000e0fff", "\\u{e0000}\\u{e0fff}"},
      // Their neighbours that show.
      {"\u115e\u1161\u3163\u3165\uffa1\u17b6\u180a\u1810\ufe10",
       "\u115e\u1161\u3163\u3165\uffa1\u17b6\u180a\u1810\ufe10"},
      {"a\u00a0b\u3000c", "a\u00a0b\u3000c"},       // spaces show as spaces
      {"\xc3", "\\xC3"},          // "é" cut short at the end
      {"\xc3(", "\\xC3("},
      {"\xa9", "\\xA9"},              // a continuation byte alone
      {"\xc0\x80", "\\xC0\\x80"},     // an overlong zero
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xf0\x9f\x98", "\\xF0\\x9F\\x98"},  // four bytes cut short
      {"\xf0\x9f\x98\x80\xf0", "😀\\xF0"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(printable_text(text), shown);
  }
}

TEST(DiagnosticText, ShowsTheCharacterThatBeginsAtAByte) {
  const std::string text = "aé\n\xc3\0"s;
  EXPECT_EQ(printable_character(text, 0), "a");
  EXPECT_EQ(printable_character(text, 1), "é");
  EXPECT_EQ(printable_character(text, 2), "\\xA9");  // inside "é"
  EXPECT_EQ(printable_character(text, 3), "\\n");
  EXPECT_EQ(printable_character(text, 4), "\\xC3");
  EXPECT_EQ(printable_character(text, 5), "\\0");
  EXPECT_EQ(printable_character(text, 6), "");  // the end
}

}  // namespace
}  // namespace orvelane
