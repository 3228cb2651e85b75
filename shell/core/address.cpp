#include "address.h"

#include <algorithm>
#include <string>

namespace kiosque {

UriPtr parse_address(std::string_view text, GUriFlags flags) {
  // A zero byte would cut the text short for the parser; no address has one.
  if (text.find('\0') != std::string_view::npos) return UriPtr(nullptr, g_uri_unref);
  std::string owned(text);
  return UriPtr(g_uri_parse(owned.c_str(), flags, nullptr), g_uri_unref);
}

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

bool is_web_scheme(std::string_view scheme) { return same_name(scheme, "http") || same_name(scheme, "https"); }

}  // namespace kiosque
