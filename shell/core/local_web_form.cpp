#include "local_web_form.h"

#include <glib.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "names.h"

namespace kiosque {
namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

// Path, query and fragment stay as written, stray "%" signs included, as the
// engine keeps them; the host is decoded, as the engine reads it.
UriPtr parse(std::string_view text) {
  // A zero byte would cut the text short for the parser; no address has one.
  if (text.find('\0') != std::string_view::npos) return UriPtr(nullptr, g_uri_unref);
  std::string owned(text);
  return UriPtr(g_uri_parse(owned.c_str(),
                            static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED_PATH |
                                                   G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT),
                            nullptr),
                g_uri_unref);
}

const std::string& local_web_host() {
  static const std::string host = g_uri_get_host(parse(names::kLocalWebOrigin).get());
  return host;
}

// The text as a regular expression that matches exactly it.
std::string literal_pattern(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

std::optional<std::string> local_scheme_form(std::string_view address) {
  UriPtr uri = parse(address);
  if (!uri) return std::nullopt;
  std::string_view scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if ((scheme != "http" && scheme != "https") || host == nullptr ||
      g_ascii_strcasecmp(host, local_web_host().c_str()) != 0) {
    return std::nullopt;
  }
  std::string local(names::kLocalBase);
  std::string_view path = g_uri_get_path(uri.get());
  local += path.empty() ? "/" : path;
  if (const char* query = g_uri_get_query(uri.get())) local.append("?").append(query);
  if (const char* fragment = g_uri_get_fragment(uri.get())) local.append("#").append(fragment);
  return local;
}

std::string local_web_form_block_rules() {
  // The engine's patterns have no alternation: one rule for each pair of
  // schemes. Whatever user information comes before the host, and the host
  // ends at the port's ":" or the path's "/".
  std::string authority = "://([^/?#@]*@)?" + literal_pattern(local_web_host()) + "[:/]";
  nlohmann::json rules = nlohmann::json::array();
  for (std::string_view schemes : {"^https?", "^wss?"}) {
    rules.push_back({{"trigger", {{"url-filter", std::string(schemes) + authority}}},
                     {"action", {{"type", "block"}}}});
  }
  return rules.dump();
}

}  // namespace kiosque
