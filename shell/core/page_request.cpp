/*
 * Checks, authorises and runs the commands that pages ask for. handle_page_request compares the
 * key, then hands over to answer_page_request, which does not look at it, so a caller that enters
 * there must have called carries_invoke_key first. The page's address makes the request local or
 * remote, the permission authority gives the grants for it, and the command text picks the
 * application handler or a plug-in. A dropped request gives nothing, while a refused or unknown
 * command gives a rejecting Reply.
 */
#include "page_request.h"

#include <cstdio>

#include "address.h"
#include "app_core.h"
#include "local_web_form.h"
#include "names.h"

namespace kiosque {
namespace {

struct ParsedAddress {
  std::string scheme;
  std::string host;
};

// Copies both parts, as GLib's pointers belong to the GUri, which is held only until the return.
// An address without a host gives an empty one.
std::optional<ParsedAddress> parse(std::string_view text) {
  UriPtr uri = parse_address(text, G_URI_FLAGS_NONE);
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri.get());
  return ParsedAddress{g_uri_get_scheme(uri.get()), host != nullptr ? host : ""};
}

// Parsed once, at the first call, and dereferenced unchecked, so kLocalBase must stay an address
// that parses.
const ParsedAddress& local_base() {
  static const ParsedAddress base = *parse(names::kLocalBase);
  return base;
}

constexpr std::string_view kServedSchemes[] = {names::kLocalScheme};

std::string not_allowed(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }
std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

// The application command handler; a command that it does not handle does not
// exist.
Reply run_application_command(AppCore& app, const PageRequest& request) {
  std::optional<Reply> reply = app.commandHandler(app, request);
  return reply ? std::move(*reply) : Reply::reject(not_found(request.command));
}

Reply run_plugin_command(AppCore& app, const PluginCommand& target, const PageRequest& request) {
  // The action runs under the store's lock, a plain std::mutex, so a plug-in's run must not call
  // back into app.plugins on the same thread.
  return app.plugins.with_plugin(target.plugin, [&](Plugin* plugin) {
    if (plugin == nullptr) return Reply::reject("plugin " + std::string(target.plugin) + " not found");
    std::optional<Reply> reply = plugin->run(app, target.command, request);
    return reply ? std::move(*reply) : Reply::reject(not_found(target.command));
  });
}

}  // namespace

std::optional<nlohmann::json> PagePayload::value() const {
  if (text.empty()) return nlohmann::json::object();
  // Tested before any parsing, and both bounds are inclusive: depth 128 passes, 129 gives nothing.
  if (depth > kMaxDepth || text.size() > kMaxBytes) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

orvelane::RequestOrigin classify_origin(std::string_view page_url) { return classify_origin(page_url, kServedSchemes); }

orvelane::RequestOrigin classify_origin(std::string_view page_url, std::span<const std::string_view> served_schemes) {
  orvelane::RequestOrigin remote = orvelane::RemotePage{std::string(page_url)};
  std::optional<ParsedAddress> page = parse(page_url);
  if (!page) return remote;
  const ParsedAddress& base = local_base();
  bool web = is_web_scheme(page->scheme);
  // The local app origin, taken with the page's own scheme. Local pages come
  // from a folder, so the shell's base address is that origin too.
  if (same_name(page->scheme, base.scheme) && same_name(page->host, base.host)) return orvelane::LocalPage{};
  if (web && same_name(page->host, local_web_host())) return orvelane::LocalPage{};
  // A scheme that the shell serves, in its web form.
  if (web) {
    for (std::string_view scheme : served_schemes) {
      if (same_name(page->host, std::string(scheme) + ".localhost")) return orvelane::LocalPage{};
    }
  }
  return remote;
}

std::optional<PluginCommand> parse_plugin_command(std::string_view text) {
  constexpr std::string_view prefix = "plugin:";
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return PluginCommand{text, {}};
  std::string_view command = text.substr(bar + 1);
  // "plugin:a|b|c" gives plug-in "a" and command "b", both views into the caller's text, which
  // must outlive them.
  return PluginCommand{text.substr(0, bar), command.substr(0, command.find('|'))};
}

bool carries_invoke_key(const AppCore& app, const PageHeaders& headers, const std::optional<std::string>& field) {
  std::optional<std::string> key = headers.find(names::kInvokeKeyHeader);
  // The field counts only when the header is absent: a wrong key in the header fails even if the
  // field holds the right one.
  if (!key) key = field;
  if (key && *key == app.invokeKey.text) return true;
  std::fputs("kiosque: a page request carried an invoke key that did not match; it was dropped\n", stderr);
  return false;
}

std::optional<Reply> handle_page_request(AppCore& app, const PageRequest& request) {
  // 1. The key: a request without the run's key gets no answer at all.
  if (!carries_invoke_key(app, request.headers, request.invokeKey)) return std::nullopt;
  return answer_page_request(app, request);
}

Reply answer_page_request(AppCore& app, const PageRequest& request) {
  // 2. Where it comes from.
  orvelane::RequestOrigin origin = classify_origin(request.pageUrl);
  bool local = std::holds_alternative<orvelane::LocalPage>(origin);

  // 3. The check, under the authority's lock; no command runs under it.
  std::vector<orvelane::ResolvedGrant> grants;
  bool application_commands_checked = false;
  {
    // The grants and the flag are taken under one hold of the lock, so the decision in step 5
    // rests on a single state of the authority.
    std::lock_guard guard(app.authorityLock);
    const orvelane::PermissionAuthority& authority = app.context.permissionAuthority;
    grants = orvelane::check_permission(authority, request.command, request.windowLabel, request.webviewLabel,
                                        origin);
    application_commands_checked = authority.applicationCommandsChecked;
  }

  // 4. The plug-in command form.
  std::optional<PluginCommand> plugin = parse_plugin_command(request.command);

  // 5. The decision.
  if (local && !application_commands_checked && !plugin) return run_application_command(app, request);
  // The channel fetch goes on without a grant, whichever page asks; any other command that gets
  // this far is refused without one.
  if (request.command != names::kFetchChannelDataCommand && grants.empty()) {
    return Reply::reject(not_allowed(request.command));
  }
  if (!plugin) return run_application_command(app, request);
  return run_plugin_command(app, *plugin, request);
}

}  // namespace kiosque
