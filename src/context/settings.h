// The application, security, build and bundle sections of the configuration.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url.h"
#include "window_settings.h"

namespace orvelane {

// --- Security ---------------------------------------------------------------

// One policy text, or a map from directive name to its source list.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// Either a flag, or the list of directives whose modification is disabled.
using AssetCspModificationDisabled = std::variant<bool, std::vector<std::string>>;

struct AssetAccessAllowDeny {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  bool operator==(const AssetAccessAllowDeny&) const = default;
};
// Either a list of allowed paths, or separate allow and deny lists.
using AssetAccessScope = std::variant<std::vector<std::string>, AssetAccessAllowDeny>;

struct AssetAccess {
  bool enable = false;
  AssetAccessScope scope = std::vector<std::string>{};
  bool operator==(const AssetAccess&) const = default;
};

// The pattern of the page bridge; only the plain one is built in.
enum class ScriptPattern { brownfield };

// A named grant of permissions to windows and web views by label and,
// optionally, to remote page addresses.
struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<std::string> permissions;
  std::optional<std::vector<std::string>> remoteUrls;
  bool local = true;
  bool operator==(const Capability&) const = default;
};
// An entry of the capability list: a capability, or the identifier of one.
using CapabilityEntry = std::variant<Capability, std::string>;

struct ResponseHeaders {
  std::optional<std::string> accessControlAllowCredentials;  // Access-Control-Allow-Credentials
  std::optional<std::string> accessControlAllowHeaders;      // Access-Control-Allow-Headers
  std::optional<std::string> accessControlAllowMethods;      // Access-Control-Allow-Methods
  std::optional<std::string> accessControlExposeHeaders;     // Access-Control-Expose-Headers
  std::optional<std::string> accessControlMaxAge;            // Access-Control-Max-Age
  std::optional<std::string> crossOriginEmbedderPolicy;      // Cross-Origin-Embedder-Policy
  std::optional<std::string> crossOriginOpenerPolicy;        // Cross-Origin-Opener-Policy
  std::optional<std::string> crossOriginResourcePolicy;      // Cross-Origin-Resource-Policy
  std::optional<std::string> permissionsPolicy;              // Permissions-Policy
  std::optional<std::string> serviceWorkerAllowed;           // Service-Worker-Allowed
  std::optional<std::string> timingAllowOrigin;              // Timing-Allow-Origin
  std::optional<std::string> xContentTypeOptions;            // X-Content-Type-Options
  std::optional<std::string> customHeader;                   // the custom response header, "Name: value"
  bool operator==(const ResponseHeaders&) const = default;
};

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> contentSecurityPolicy;
  std::optional<ContentSecurityPolicy> developmentContentSecurityPolicy;
  bool freezePrototype = false;
  AssetCspModificationDisabled assetCspModificationDisabled = false;
  AssetAccess assetAccess;
  ScriptPattern scriptPattern = ScriptPattern::brownfield;
  std::vector<CapabilityEntry> capabilities;
  std::optional<ResponseHeaders> responseHeaders;
  bool operator==(const SecuritySettings&) const = default;
};

// --- Application ------------------------------------------------------------

struct TrayIconSettings {
  std::string iconPath;
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  bool operator==(const TrayIconSettings&) const = default;
};

// A folder of its own for some kinds of per-application data; a kind left
// absent keeps its usual folder.
struct AppDirectoriesPerKind {
  std::optional<std::string> data;       // data that follows the user
  std::optional<std::string> localData;  // data kept on this computer: the web engine's user-data folder
  std::optional<std::string> cache;
  std::optional<std::string> config;
  std::optional<std::string> log;
  bool operator==(const AppDirectoriesPerKind&) const = default;
};

// Where the shell keeps per-application data instead of the user's folders:
// one folder for every kind, or a folder per kind. Either form may use the
// base-directory variables $HOME, $DATA, $LOCALDATA, $CACHE, $CONFIG and $TEMP.
using AppDirectoriesOverride = std::variant<std::string, AppDirectoriesPerKind>;

struct ApplicationSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> trayIcon;
  std::optional<AppDirectoriesOverride> appDirectoriesOverride;
  bool macosPrivateApi = false;      // private window APIs on macOS
  bool withGlobalShell = false;      // the shell's page object also under a global name of its own
  bool enableGtkApplicationId = false;  // GTK application id from the identifier
  bool operator==(const ApplicationSettings&) const = default;
};

// --- Build ------------------------------------------------------------------

struct CommandRecord {
  std::string command;
  std::optional<std::string> workingDirectory;
  std::optional<std::vector<std::string>> arguments;
  bool operator==(const CommandRecord&) const = default;
};
using RunnerCommand = std::variant<std::string, CommandRecord>;

struct HookCommandRecord {
  std::string script;
  std::optional<std::string> workingDirectory;
  bool operator==(const HookCommandRecord&) const = default;
};
using HookCommand = std::variant<std::string, HookCommandRecord>;

struct FolderPath {
  std::string path;
  bool operator==(const FolderPath&) const = default;
};
struct FileList {
  std::vector<std::string> files;
  bool operator==(const FileList&) const = default;
};
// A web address, a folder of local pages, or a list of local files.
using FrontendSource = std::variant<Url, FolderPath, FileList>;

struct BuildSettings {
  std::optional<RunnerCommand> runner;
  std::optional<Url> developmentAddress;
  std::optional<FrontendSource> frontendSource;
  std::optional<HookCommand> beforeDevCommand;
  std::optional<HookCommand> beforeBuildCommand;
  std::optional<HookCommand> beforeBundleCommand;
  std::optional<std::vector<std::string>> features;
  std::vector<std::string> additionalWatchFolders;
  bool removeUnusedCommands = false;
  bool compressAssets = false;
  bool operator==(const BuildSettings&) const = default;
};

// --- Bundle -----------------------------------------------------------------

struct SkipInstall {
  bool operator==(const SkipInstall&) const = default;
};
struct DownloadBootstrapper {
  bool silent = false;
  bool operator==(const DownloadBootstrapper&) const = default;
};
struct EmbeddedBootstrapper {
  bool silent = false;
  bool operator==(const EmbeddedBootstrapper&) const = default;
};
struct OfflineInstaller {
  bool silent = false;
  bool operator==(const OfflineInstaller&) const = default;
};
struct FixedRuntimeFolder {
  std::string path;
  bool operator==(const FixedRuntimeFolder&) const = default;
};
using WebEngineInstallMode =
    std::variant<SkipInstall, DownloadBootstrapper, EmbeddedBootstrapper, OfflineInstaller, FixedRuntimeFolder>;

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};
struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Position&) const = default;
};

struct WindowsBundle {
  WebEngineInstallMode webEngineInstallMode = SkipInstall{};
  std::optional<std::string> certificateThumbprint;
  std::optional<std::string> timestampUrl;
  bool allowDowngrades = false;
  bool operator==(const WindowsBundle&) const = default;
};
struct RpmBundle {
  std::optional<std::string> release;
  bool operator==(const RpmBundle&) const = default;
};
struct LinuxBundle {
  RpmBundle rpm;
  bool operator==(const LinuxBundle&) const = default;
};
struct DiskImageBundle {
  std::optional<Size> windowSize;
  std::optional<Position> appPosition;
  std::optional<Position> applicationFolderPosition;
  bool operator==(const DiskImageBundle&) const = default;
};
struct MacosBundle {
  std::optional<std::string> minimumSystemVersion;
  bool hardenedRuntime = false;
  DiskImageBundle dmg;
  bool operator==(const MacosBundle&) const = default;
};
struct IosBundle {
  std::optional<std::string> minimumSystemVersion;
  bool operator==(const IosBundle&) const = default;
};
struct AndroidBundle {
  std::optional<std::uint32_t> minSdkVersion;
  bool operator==(const AndroidBundle&) const = default;
};

struct BundleSettings {
  bool active = false;
  std::vector<std::string> iconFiles;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  WindowsBundle windowsPackaging;
  LinuxBundle linuxPackaging;
  MacosBundle macosPackaging;
  IosBundle iosPackaging;
  AndroidBundle androidPackaging;
  bool operator==(const BundleSettings&) const = default;
};

}  // namespace orvelane
