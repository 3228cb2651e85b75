// The shell's core permission manifests: for each of its command families the
// permissions that exist and the family's default set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvelane {

// The shell's own version command, listed in the "core:app" family.
inline constexpr std::string_view kShellVersionCommand = "kiosque_version";

// The systems a permission can be limited to, one byte each.
enum class TargetPlatform : std::uint8_t { windows, macos, linuxDesktop, android, ios };

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissionIdentifiers;
};

struct PermissionCommands {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionScope {
  std::optional<std::vector<nlohmann::json>> allow;
  std::optional<std::vector<nlohmann::json>> deny;
};

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  PermissionCommands commands;
  PermissionScope scope;
  std::optional<std::vector<TargetPlatform>> platforms;
  std::optional<std::uint64_t> version;  // never zero when present
};

// Maps keyed by text are in byte order of their keys.
using PermissionMap = std::map<std::string, Permission, std::less<>>;
using PermissionSetMap = std::map<std::string, PermissionSet, std::less<>>;

struct PermissionManifest {
  std::optional<PermissionSet> defaultSet;
  PermissionMap permissions;
  PermissionSetMap permissionSets;
  std::optional<nlohmann::json> globalScopeSchema;
};

using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

// The ten core manifests, "core" and the nine families under "core:<family>".
ManifestMap build_core_manifests();

// "allow-" or "deny-" and the command with each "_" written "-".
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

}  // namespace orvelane
