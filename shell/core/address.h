// Page addresses, read with GLib's URI parser.
#pragma once

#include <glib.h>

#include <memory>
#include <string_view>

namespace kiosque {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

// The address parsed with the given flags; null when it is not one.
UriPtr parse_address(std::string_view text, GUriFlags flags);

// Schemes, host names and header names compare without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

bool is_web_scheme(std::string_view scheme);

}  // namespace kiosque
