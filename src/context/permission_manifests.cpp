/*
 * Builds the core manifests from constant tables. For each family, family_manifest turns every
 * command into an allowing and a denying permission, and the default list into a set of "allow-"
 * identifiers. build_core_manifests stores these under the family keys and adds "core", which
 * holds no permissions and only names the families' default sets. Sets refer to permissions by
 * text alone, so both sides must get their identifiers from allow_identifier. The tables are views
 * of literals, while the manifests own copies of their strings.
 */
#include "permission_manifests.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace orvelane {
namespace {

using Commands = std::span<const std::string_view>;

// A family is written once: its commands, and the commands whose "allow-"
// permission makes up its default set, in the set's order. Both permissions of
// each command are derived from the command by one rule, so no family can hold
// a permission that breaks it, nor a "deny-" permission in its default set.
struct Family {
  // The manifest's key in the result; kCoreDefault refers to the family by this same text.
  std::string_view key;
  Commands commands;
  // Each name here must also stand in `commands`: identifiers are made from it without a look-up,
  // so a stray name would refer to a permission that the family does not have.
  Commands defaultSet;
};

// The order of a command list does not affect the manifest, because the permissions end up sorted
// by identifier. These sixteen commands give thirty-two permissions.
constexpr std::string_view kAppCommands[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "exit", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
    "set_dock_visibility", "supports_multiple_windows", kShellVersionCommand, "version"};
// A command missing here still has its two permissions but is not granted by the default set;
// eight of the sixteen, "exit" and "app_hide" among them, are left out.
constexpr std::string_view kAppDefault[] = {
    "version", "name", kShellVersionCommand, "identifier", "bundle_type", "register_listener", "remove_listener",
    "supports_multiple_windows"};

constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// Holds the same four commands as the list above, in the order the set shows them.
constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
    "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
    "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
    "text"};
// Names all twenty-two menu commands, so a new one has to be added to both lists to keep it that
// way.
constexpr std::string_view kMenuDefault[] = {
    "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
    "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};

constexpr std::string_view kPathCommands[] = {"basename", "dirname",   "extname", "is_absolute",
                                              "join",     "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kPathDefault[] = {"resolve_directory", "resolve",  "normalize", "join",
                                             "dirname",           "extname", "basename",  "is_absolute"};

constexpr std::string_view kResourcesCommands[] = {"close"};
constexpr std::string_view kResourcesDefault[] = {"close"};

constexpr std::string_view kTrayCommands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
// Names all twelve tray commands.
constexpr std::string_view kTrayDefault[] = {
    "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
    "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"};

constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
    "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_position", "webview_show", "webview_size"};
// Only four of the eighteen commands; those that create, close, move or resize a web view need a
// grant beyond the default set.
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "webview_position", "webview_size",
                                                "internal_toggle_devtools"};

constexpr std::string_view kWindowCommands[] = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "destroy", "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
    "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize",
    "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "request_user_attention",
    "scale_factor", "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab",
    "set_cursor_icon", "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
    "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_fullscreen_on_monitor", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
    "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
    "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme", "title",
    "toggle_maximize", "unmaximize", "unminimize"};
// No "set_" command is in this set, nor "create", "close" or "destroy"; a page that needs one must
// be granted it separately.
constexpr std::string_view kWindowDefault[] = {
    "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
    "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
    "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
    "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
    "activity_name", "scene_identifier", "internal_toggle_maximize"};

// In the order of the manifest keys.
constexpr Family kFamilies[] = {
    {"core:app", kAppCommands, kAppDefault},
    {"core:event", kEventCommands, kEventDefault},
    {"core:image", kImageCommands, kImageDefault},
    {"core:menu", kMenuCommands, kMenuDefault},
    {"core:path", kPathCommands, kPathDefault},
    {"core:resources", kResourcesCommands, kResourcesDefault},
    {"core:tray", kTrayCommands, kTrayDefault},
    {"core:webview", kWebviewCommands, kWebviewDefault},
    {"core:window", kWindowCommands, kWindowDefault},
};

// The families whose default sets "core" names, in the set's order.
constexpr std::string_view kCoreDefault[] = {"core:path",    "core:event", "core:window",
                                             "core:webview", "core:app",   "core:image",
                                             "core:resources", "core:menu", "core:tray"};

// Joins the prefix and the command, then rewrites the command's part only: "allow-" and
// "set_app_theme" give "allow-set-app-theme". Commands that differ only in "_" against "-" would
// get the same identifier, so a family must not hold both.
std::string kebab(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  identifier += command;
  std::replace(identifier.begin() + static_cast<std::ptrdiff_t>(prefix.size()), identifier.end(), '_', '-');
  return identifier;
}

// The identifier "default" is the last part of the references that build_core_manifests writes, so
// the two must change together.
PermissionSet default_set(std::vector<std::string> identifiers) {
  return PermissionSet{"default", "", std::move(identifiers)};
}

// A permission that allows or denies commands and holds nothing else.
Permission command_permission(std::string identifier, PermissionCommands commands) {
  // Designated initialisers must follow the order in which Permission declares its fields. The
  // absent optionals mean that no scope values, platforms or version are stated, which differs
  // from an empty list.
  return Permission{
      .identifier = std::move(identifier),
      .description = std::nullopt,
      .commands = std::move(commands),
      .scope = PermissionScope{.allow = std::nullopt, .deny = std::nullopt},
      .platforms = std::nullopt,
      .version = std::nullopt,
  };
}

// Several families share command names, such as "new" in image, menu and tray. Their identifiers
// are then equal too, and only the separate map of each family keeps them apart.
PermissionManifest family_manifest(const Family& family) {
  std::vector<std::string> set;
  set.reserve(family.defaultSet.size());
  // The set is a vector and keeps the order of the default list, unlike the permissions, which are
  // ordered by key.
  for (std::string_view command : family.defaultSet) set.push_back(allow_identifier(command));

  std::vector<Permission> permissions;
  permissions.reserve(family.commands.size() * 2);
  for (std::string_view command : family.commands) {
    // The first brace fills `allow`, the second `deny`; the next line has them the other way
    // round. The command keeps its underscores: "get_by_id" gives "allow-get-by-id" with
    // "get_by_id" in `allow`.
    permissions.push_back(command_permission(allow_identifier(command), {{std::string(command)}, {}}));
    permissions.push_back(command_permission(deny_identifier(command), {{}, {std::string(command)}}));
  }
  // Puts every "allow-" permission before the "deny-" ones, in the byte order that the map also
  // uses.
  std::sort(permissions.begin(), permissions.end(),
            [](const Permission& a, const Permission& b) { return a.identifier < b.identifier; });
  PermissionMap map;
  for (Permission& permission : permissions) {
    // A copy for the key, as the identifier itself moves into the map inside the permission.
    std::string key = permission.identifier;
    map.insert_or_assign(std::move(key), std::move(permission));
  }
  // Beyond its default set a family has no named sets, and no schema for scope values.
  return PermissionManifest{default_set(std::move(set)), std::move(map), {}, std::nullopt};
}

}  // namespace

// The header declares both functions, which lets family_manifest call them ahead of these
// definitions.
std::string allow_identifier(std::string_view command) { return kebab("allow-", command); }
std::string deny_identifier(std::string_view command) { return kebab("deny-", command); }

ManifestMap build_core_manifests() {
  ManifestMap manifests;
  std::vector<std::string> core;
  core.reserve(std::size(kCoreDefault));
  // A reference is the family's key, a colon and the set's identifier, so "core:path" becomes
  // "core:path:default".
  for (std::string_view family : kCoreDefault) core.push_back(std::string(family) + ":default");
  manifests.insert_or_assign("core", PermissionManifest{default_set(std::move(core)), {}, {}, std::nullopt});
  // kFamilies and kCoreDefault hold the same nine keys in different orders. A family added only to
  // kFamilies would get a manifest but stay out of the "core" default set; one added only to
  // kCoreDefault would be a reference to no manifest.
  for (const Family& family : kFamilies) manifests.insert_or_assign(std::string(family.key), family_manifest(family));
  return manifests;
}

}  // namespace orvelane
