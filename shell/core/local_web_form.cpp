#include "local_web_form.h"

#include <nlohmann/json.hpp>

#include "address.h"
#include "names.h"

namespace kiosque {
namespace {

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

const std::string& local_web_host() {
  static const std::string host = g_uri_get_host(parse_address(names::kLocalWebOrigin, G_URI_FLAGS_NONE).get());
  return host;
}

std::optional<std::string> local_scheme_form(std::string_view address) {
  // Path, query and fragment stay as written, stray "%" signs included, as the
  // engine keeps them; the host is decoded, as the engine reads it.
  UriPtr uri = parse_address(address, static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED_PATH |
                                                              G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT));
  if (!uri || !is_web_scheme(g_uri_get_scheme(uri.get()))) return std::nullopt;
  const char* found = g_uri_get_host(uri.get());
  std::string_view host = found != nullptr ? found : "";
  // The resolver takes a fully qualified name's final dot as the same host.
  if (host.ends_with('.')) host.remove_suffix(1);
  if (!same_name(host, local_web_host())) return std::nullopt;
  std::string local(names::kLocalBase);
  std::string_view path = g_uri_get_path(uri.get());
  local += path.empty() ? "/" : path;
  if (const char* query = g_uri_get_query(uri.get())) local.append("?").append(query);
  if (const char* fragment = g_uri_get_fragment(uri.get())) local.append("#").append(fragment);
  return local;
}

std::string local_web_form_block_rules() {
  // The engine's patterns have no alternation: one rule for each pair of
  // schemes. Whatever user information comes before the host, and the host,
  // with or without its final dot, ends at the port's ":" or the path's "/".
  std::string authority = "://([^/?#@]*@)?" + literal_pattern(local_web_host()) + "\\.?[:/]";
  nlohmann::json rules = nlohmann::json::array();
  for (std::string_view schemes : {"^https?", "^wss?"}) {
    rules.push_back({{"trigger", {{"url-filter", std::string(schemes) + authority}}},
                     {"action", {{"type", "block"}}}});
  }
  return rules.dump();
}

}  // namespace kiosque
