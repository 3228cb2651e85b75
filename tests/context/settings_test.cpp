// The application, security, build and bundle sections of this program's
// configuration, as the program builds them.
#include <gtest/gtest.h>

#include "src/context/application_context.h"

namespace orvelane {
namespace {

// The context is built on the first call and kept in a function-local static, so the tests here
// read one shared object and the returned reference stays valid until the program ends. It is
// const, so no test can change what a later one sees.
const ShellConfiguration& configuration() {
  static const ApplicationContext context = build_application_context(EmbeddedAssetTable{});
  return context.configuration;
}

TEST(ApplicationSettingsTest, OneWindowAndEverythingElseAbsentOrOff) {
  const ApplicationSettings& application = configuration().application;
  // ASSERT rather than EXPECT: with an empty list the test must stop here, before windows[0] is
  // read.
  ASSERT_EQ(application.windows.size(), 1u);
  EXPECT_EQ(application.windows[0].label, "main");
  EXPECT_TRUE(application.windows[0].create);
  EXPECT_EQ(application.trayIcon, std::nullopt);
  EXPECT_EQ(application.appDirectoriesOverride, std::nullopt);
  EXPECT_FALSE(application.macosPrivateApi);
  EXPECT_FALSE(application.withGlobalShell);
  EXPECT_FALSE(application.enableGtkApplicationId);
}

TEST(SecuritySettingsTest, EmptySecuritySection) {
  const SecuritySettings& security = configuration().application.security;
  EXPECT_EQ(security.contentSecurityPolicy, std::nullopt);
  EXPECT_EQ(security.developmentContentSecurityPolicy, std::nullopt);
  EXPECT_FALSE(security.freezePrototype);
  // The flag form, off; not an empty directive list.
  ASSERT_TRUE(std::holds_alternative<bool>(security.assetCspModificationDisabled));
  // std::get throws std::bad_variant_access when the variant holds its other form, so the form has
  // to be asserted first.
  EXPECT_FALSE(std::get<bool>(security.assetCspModificationDisabled));
  EXPECT_FALSE(security.assetAccess.enable);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(security.assetAccess.scope));
  EXPECT_TRUE(std::get<std::vector<std::string>>(security.assetAccess.scope).empty());
  EXPECT_EQ(security.scriptPattern, ScriptPattern::brownfield);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_EQ(security.responseHeaders, std::nullopt);
}

TEST(BuildSettingsTest, LocalPageFolderAndTheTwoFlags) {
  // The comparison is of whole structs: expected starts from the defaults and sets three fields,
  // so a fourth field that leaves its default fails the test too.
  BuildSettings expected;
  expected.frontendSource = FolderPath{"../www"};
  expected.removeUnusedCommands = false;
  expected.compressAssets = true;
  EXPECT_EQ(configuration().build, expected);
  // Spelled out, as the frontend source must be the folder form.
  ASSERT_TRUE(configuration().build.frontendSource.has_value());
  // The optional is dereferenced here, which is undefined when it is empty; the assertion above
  // ends the test first.
  EXPECT_TRUE(std::holds_alternative<FolderPath>(*configuration().build.frontendSource));
}

TEST(BundleSettingsTest, IconFilesInOrder) {
  // Vector equality covers count and order as well as names, so swapping two icons fails.
  EXPECT_EQ(configuration().bundle.iconFiles,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.ico"}));
}

TEST(BundleSettingsTest, WebEngineInstallModeIsSilentDownloadBootstrapper) {
  const WebEngineInstallMode& mode = configuration().bundle.windowsPackaging.webEngineInstallMode;
  ASSERT_TRUE(std::holds_alternative<DownloadBootstrapper>(mode));
  EXPECT_TRUE(std::get<DownloadBootstrapper>(mode).silent);
}

TEST(BundleSettingsTest, PackagingValuesOfTheTableAndNothingElse) {
  // The values are first checked one by one, so that a failure names the field. The whole-struct
  // comparison at the end then catches a field that this list does not mention.
  const BundleSettings& bundle = configuration().bundle;
  EXPECT_EQ(bundle.linuxPackaging.rpm.release, "1");
  EXPECT_EQ(bundle.macosPackaging.minimumSystemVersion, "10.13");
  EXPECT_TRUE(bundle.macosPackaging.hardenedRuntime);
  EXPECT_EQ(bundle.macosPackaging.dmg.windowSize, (Size{660, 400}));
  EXPECT_EQ(bundle.macosPackaging.dmg.appPosition, (Position{180, 170}));
  EXPECT_EQ(bundle.macosPackaging.dmg.applicationFolderPosition, (Position{480, 170}));
  EXPECT_EQ(bundle.iosPackaging.minimumSystemVersion, "15.0");
  EXPECT_EQ(bundle.androidPackaging.minSdkVersion, 24u);

  // Every other packaging field is absent, empty or off.
  BundleSettings expected;
  // Copied from the value under test, so the icon list cannot make the final comparison fail; the
  // icon test above checks it.
  expected.iconFiles = bundle.iconFiles;
  expected.windowsPackaging.webEngineInstallMode = DownloadBootstrapper{.silent = true};
  expected.linuxPackaging.rpm.release = "1";
  expected.macosPackaging.minimumSystemVersion = "10.13";
  expected.macosPackaging.hardenedRuntime = true;
  // Filled by position: window size, application position, folder position. The last two share a
  // type, so swapping them would still compile and would show up only as a failed comparison.
  expected.macosPackaging.dmg = {Size{660, 400}, Position{180, 170}, Position{480, 170}};
  expected.iosPackaging.minimumSystemVersion = "15.0";
  expected.androidPackaging.minSdkVersion = 24;
  EXPECT_EQ(bundle, expected);
}

TEST(ShellConfigurationTest, NoPluginSettings) { EXPECT_TRUE(configuration().pluginSettings.empty()); }

}  // namespace
}  // namespace orvelane
