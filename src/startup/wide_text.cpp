/*
 * Converts between UTF-8 and wide strings through GLib, with the wide form chosen at compile time
 * from the size of wchar_t. Bad input is repaired, not reported, so a caller gets text and no
 * error. The two functions share no state.
 */
#include "wide_text.h"

#include <glib.h>

#include <memory>

namespace orvelane {
namespace {

using GlibMemory = std::unique_ptr<void, decltype(&g_free)>;

}  // namespace

std::wstring to_wide(std::string_view text) {
  // Validated first: GLib's converters stop at the first invalid sequence.
  std::unique_ptr<char, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())),
                                                 g_free);
  glong length = 0;
  if constexpr (sizeof(wchar_t) == 2) {
    GlibMemory wide(g_utf8_to_utf16(valid.get(), -1, nullptr, &length, nullptr), g_free);
    if (!wide) return {};
    return std::wstring(static_cast<const wchar_t*>(wide.get()), static_cast<std::size_t>(length));
  } else {
    GlibMemory wide(g_utf8_to_ucs4_fast(valid.get(), -1, &length), g_free);
    return std::wstring(static_cast<const wchar_t*>(wide.get()), static_cast<std::size_t>(length));
  }
}

std::string from_wide(std::wstring_view text) {
  std::string utf8;
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto point = static_cast<gunichar>(text[at]);
    if constexpr (sizeof(wchar_t) == 2) {
      point &= 0xFFFF;
      if (point >= 0xD800 && point <= 0xDBFF && at + 1 < text.size()) {
        auto low = static_cast<gunichar>(text[at + 1]) & 0xFFFF;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          ++at;
        }
      }
    }
    // A surrogate left without its partner fails this test and becomes U+FFFD; the unit after it
    // is still read by itself.
    if (!g_unichar_validate(point)) point = 0xFFFD;
    char encoded[6];
    utf8.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(point, encoded)));
  }
  return utf8;
}

}  // namespace orvelane
