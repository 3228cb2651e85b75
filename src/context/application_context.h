// The one value that the program hands to the shell.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "embedded_asset_table.h"
#include "package_identity.h"
#include "permission_authority.h"
#include "settings.h"
#include "shell_configuration.h"
#include "window_icon.h"

namespace orvelane {

struct ApplicationContext {
  ApplicationContext() = default;
  ApplicationContext(ApplicationContext&&) = default;
  ApplicationContext& operator=(ApplicationContext&&) = default;
  // Releases the parts in declaration order, not in the reverse order of
  // member destruction.
  ~ApplicationContext();

  ShellConfiguration configuration;
  std::unique_ptr<AssetProvider> assetTable;
  std::optional<DefaultWindowIcon> defaultWindowIcon;
  std::optional<std::vector<std::uint8_t>> applicationIcon;
  PackageIdentity packageIdentity;
  ScriptPattern scriptPattern = ScriptPattern::brownfield;
  PermissionAuthority permissionAuthority;
  std::optional<std::vector<std::string_view>> pluginPageScripts;

 private:
  // Moves the part out and drops it: the member's own destruction that follows
  // finds it empty.
  template <class Part>
  static void release(Part& part) {
    [[maybe_unused]] Part gone = std::move(part);
  }
};

inline ApplicationContext::~ApplicationContext() {
  release(configuration);
  release(assetTable);
  release(defaultWindowIcon);
  release(applicationIcon);
  release(packageIdentity);
  release(permissionAuthority);
}

// The compiled-in values of this program.
inline constexpr std::string_view kProductName = "ORVELANE";
inline constexpr std::string_view kVersionText = "0.5.0";
inline constexpr std::string_view kIdentifier = "app.orvelane.desktop";
inline constexpr std::string_view kDescription = "ORVELANE \u2014 gestion scolaire";
inline constexpr std::string_view kProgramName = "orvelane";
inline constexpr std::string_view kFrontendFolder = "../www";

// What the context is built from: the texts that the parsers read, so that a
// test can hand in refused ones. The program uses the defaults.
struct ContextSources {
  std::string_view serviceAddress;
  std::string_view versionText = kVersionText;
};

// Builds the context once. A refused address or version text is a fatal stop.
ApplicationContext build_application_context(EmbeddedAssetTable table);
ApplicationContext build_application_context(EmbeddedAssetTable table, const ContextSources& sources);

// The asset provider over an embedded table.
std::unique_ptr<AssetProvider> make_asset_provider(EmbeddedAssetTable table);

}  // namespace orvelane
