/*
 * Assembles the one context value from compiled-in constants, the given source texts, the asset
 * table, the icon and the permission authority. The address and the version go through parsers,
 * and a refusal by either ends in a fatal stop, while a missing icon is let through. Each part is
 * built as a local and moved into the context at the end.
 */
#include "application_context.h"

#include <string>

#include "service_address.h"
#include "runtime/fatal_stop.h"

namespace orvelane {
namespace {

// The fixed text that opens the stop for a compiled-in value that its parser
// refuses; the parser's diagnostic follows.
constexpr std::string_view kRefusedValue = "called `unwrap` on a compiled-in value that was refused";

// The location is a default argument, so it is taken where parse_or_stop is called and the stop
// reports that line, not one in here. Only the two parser errors become a stop; other exceptions,
// such as a failed allocation, pass through to the caller.
template <class Parse>
auto parse_or_stop(Parse parse, std::source_location location = std::source_location::current()) {
  try {
    return parse();
  } catch (const UrlError& error) {
    runtime::fatal_stop(std::string(kRefusedValue) + ": " + error.what(), location);
  } catch (const SemanticVersionError& error) {
    runtime::fatal_stop(std::string(kRefusedValue) + ": " + error.what(), location);
  }
}

// Written out in full, so these choices do not hang on the defaults of the type. The context
// carries a script pattern of its own, set separately in build_application_context; a change here
// does not reach it.
SecuritySettings security_settings() {
  SecuritySettings security;
  security.contentSecurityPolicy.reset();
  security.developmentContentSecurityPolicy.reset();
  security.freezePrototype = false;
  security.assetCspModificationDisabled = false;
  security.assetAccess = AssetAccess{false, std::vector<std::string>{}};
  security.scriptPattern = ScriptPattern::brownfield;
  security.responseHeaders.reset();
  return security;
}

// Fields not set here keep their defaults. In the 660 wide disk image window the two icons mirror
// each other: one is 180 from the left, the other 660 - 480 = 180 from the right, both at height
// 170.
BundleSettings bundle_settings() {
  BundleSettings bundle;
  bundle.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  bundle.windowsPackaging.webEngineInstallMode = DownloadBootstrapper{.silent = true};
  bundle.linuxPackaging.rpm.release.emplace("1");
  bundle.macosPackaging.minimumSystemVersion = "10.13";
  bundle.macosPackaging.hardenedRuntime = true;
  bundle.macosPackaging.dmg.windowSize = Size{660, 400};
  bundle.macosPackaging.dmg.appPosition = Position{180, 170};
  bundle.macosPackaging.dmg.applicationFolderPosition = Position{480, 170};
  bundle.iosPackaging.minimumSystemVersion = "15.0";
  bundle.androidPackaging.minSdkVersion = 24;
  return bundle;
}

}  // namespace

ApplicationContext build_application_context(EmbeddedAssetTable table) {
  // Leaves the version text to its default, kVersionText.
  return build_application_context(table, ContextSources{service_address});
}

ApplicationContext build_application_context(EmbeddedAssetTable table, const ContextSources& sources) {
  // 1. Identity texts.
  std::string product_name(kProductName);
  // One text serves twice: the configuration gets a copy, and the parser in step 9 reads this
  // string again, so it must not be moved from before then. The configuration therefore holds the
  // version as given, and the identity the parsed form.
  std::string version_text(sources.versionText);
  std::string identifier(kIdentifier);

  // 2. The window entry.
  WindowSettings window =
      parse_or_stop([&] { return main_window_settings(sources.serviceAddress, std::string(kProductName)); });

  // 3. The application section.
  ApplicationSettings application;
  application.security = security_settings();
  application.windows.push_back(std::move(window));
  application.trayIcon.reset();
  application.appDirectoriesOverride.reset();
  application.macosPrivateApi = false;
  application.withGlobalShell = false;
  application.enableGtkApplicationId = false;

  // 4. The build section.
  BuildSettings build;
  build.frontendSource = FolderPath{std::string(kFrontendFolder)};
  build.removeUnusedCommands = false;
  build.compressAssets = true;

  // 5. The bundle section.
  BundleSettings bundle = bundle_settings();

  // 6. The configuration record.
  ShellConfiguration configuration{
      .schemaReference = std::nullopt,
      .productName = std::move(product_name),
      .executableName = std::nullopt,
      .version = std::string(version_text),
      .identifier = std::move(identifier),
      .application = std::move(application),
      .build = std::move(build),
      .bundle = std::move(bundle),
      .pluginSettings = {},
  };

  // 7. The asset table, in a box of its own.
  std::unique_ptr<AssetProvider> assets = make_asset_provider(table);

  // 8. The window icon: best effort.
  std::optional<DefaultWindowIcon> icon = load_default_window_icon();

  // 9. The package identity.
  PackageIdentity identity{
      .name = std::string(kProductName),
      .version = parse_or_stop([&] { return parse_semantic_version(version_text); }),
      .authors = "",
      .description = kDescription,
      .programName = kProgramName,
  };

  // 10. The permission authority.
  PermissionAuthority authority = build_permission_authority();

  // 11. Assembly.
  ApplicationContext context;
  context.configuration = std::move(configuration);
  context.assetTable = std::move(assets);
  // May be empty; create_window then sets no icon.
  context.defaultWindowIcon = std::move(icon);
  context.applicationIcon = std::nullopt;
  context.packageIdentity = std::move(identity);
  context.scriptPattern = ScriptPattern::brownfield;
  context.permissionAuthority = std::move(authority);
  context.pluginPageScripts = std::nullopt;
  // The context cannot be copied, as it owns the asset provider through a unique_ptr; it leaves by
  // move or is built in place.
  return context;
}

}  // namespace orvelane
