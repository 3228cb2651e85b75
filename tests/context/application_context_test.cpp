/*
 * Checks the context that build_application_context assembles from an asset table and compiled-in
 * values: what its parts hold, in which order they are released and how a refused value stops the
 * build. The release test swaps in a provider whose destructor looks at the context around it. The
 * refusal test passes its own sources and reads both the exception and the text on standard error.
 */
#include "src/context/application_context.h"

#include <gtest/gtest.h>

#include "runtime/fatal_stop.h"

namespace orvelane {
namespace {

TEST(ApplicationContext, HoldsTheCompiledInConfiguration) {
  ApplicationContext context = build_application_context(EmbeddedAssetTable{});
  const ShellConfiguration& configuration = context.configuration;

  EXPECT_FALSE(configuration.schemaReference);
  EXPECT_EQ(configuration.productName, "ORVELANE");
  EXPECT_FALSE(configuration.executableName);
  EXPECT_EQ(configuration.version, "0.5.0");
  EXPECT_EQ(configuration.identifier, "app.orvelane.desktop");
  EXPECT_TRUE(configuration.pluginSettings.empty());

  ASSERT_EQ(configuration.application.windows.size(), 1u);
  const WindowSettings& window = configuration.application.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, (WindowUrl{WindowUrl::Kind::external, "https://scolaire.test/tarvin/"}));
  EXPECT_EQ(window.title, "ORVELANE");

  EXPECT_FALSE(context.applicationIcon);
  EXPECT_FALSE(context.pluginPageScripts);
  EXPECT_EQ(context.scriptPattern, ScriptPattern::brownfield);
  ASSERT_NE(context.assetTable, nullptr);
}

// Records, when the asset table goes, which other parts of the context are
// already gone.
class WatchingAssetProvider : public AssetProvider {
 public:
  struct Seen {
    bool configurationGone = false;
    bool iconGone = false;
    bool packageGone = false;
    bool authorityGone = false;
  };
  WatchingAssetProvider(const ApplicationContext& context, Seen& seen) : context_(context), seen_(seen) {}
  ~WatchingAssetProvider() override {
    // A part counts as gone once its text, pixels or manifests are empty, so this relies on those
    // parts being filled while the context lives.
    seen_.configurationGone = context_.configuration.identifier.empty();
    seen_.iconGone = context_.defaultWindowIcon && context_.defaultWindowIcon->rgba.empty();
    seen_.packageGone = context_.packageIdentity.name.empty();
    seen_.authorityGone = context_.permissionAuthority.manifests.empty();
  }
  void prepare() override {}
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view) const override { return std::nullopt; }
  BorrowedSequence<AssetTableEntry> list_entries() const override { return {}; }
  BorrowedSequence<std::string_view> page_csp_hashes(std::string_view) const override { return {}; }

 private:
  const ApplicationContext& context_;
  Seen& seen_;
};

TEST(ApplicationContext, PartsAreReleasedInDeclarationOrder) {
  // Declared outside the inner block because the provider's destructor writes to it while the
  // context goes.
  WatchingAssetProvider::Seen seen;
  {
    auto context = std::make_unique<ApplicationContext>(build_application_context(EmbeddedAssetTable{}));
    // Without an icon, iconGone would stay false whatever the order, and the check below would
    // prove nothing.
    ASSERT_TRUE(context->defaultWindowIcon);
    context->assetTable = std::make_unique<WatchingAssetProvider>(*context, seen);
  }
  // C++ by itself destroys members in reverse order, which would release the asset table before
  // the configuration. This holds only while the context releases its parts in its own order.
  EXPECT_TRUE(seen.configurationGone);  // declared before the asset table
  EXPECT_FALSE(seen.iconGone);          // the rest after it
  EXPECT_FALSE(seen.packageGone);
  EXPECT_FALSE(seen.authorityGone);
}

TEST(ApplicationContext, PackageIdentity) {
  ApplicationContext context = build_application_context(EmbeddedAssetTable{});
  const PackageIdentity& package = context.packageIdentity;
  EXPECT_EQ(package.name, "ORVELANE");
  EXPECT_EQ(package.version, (SemanticVersion{0, 5, 0, "", ""}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "ORVELANE \xE2\x80\x94 gestion scolaire");
  // The dash takes three bytes in UTF-8, so 27 characters make 29 bytes.
  EXPECT_EQ(package.description.size(), 29u);
  EXPECT_EQ(package.programName, "orvelane");
}

TEST(ApplicationContext, RefusedCompiledInValuesAreFatalStops) {
  struct Case {
    ContextSources sources;
    const char* diagnostic;
  };
  // Each row spoils one value and leaves the other good: an address without a scheme, then a
  // version of two numbers. The diagnostic thus shows which value was refused.
  const Case cases[] = {
      {{"scolaire.orvelane.fr/tarvin/", "0.5.0"}, "not absolute"},
      {{"https://scolaire.test/tarvin/", "0.5"}, "after the minor version number"},
  };
  for (const auto& [sources, diagnostic] : cases) {
    SCOPED_TRACE(sources.serviceAddress);
    testing::internal::CaptureStderr();
    try {
      build_application_context(EmbeddedAssetTable{}, sources);
      FAIL() << "built";
    } catch (const runtime::FatalStop& stop) {
      EXPECT_TRUE(stop.message().starts_with("called `unwrap` on a compiled-in value that was refused: "))
          << stop.message();
      EXPECT_NE(stop.message().find(diagnostic), std::string::npos) << stop.message();
    }
    std::string report = testing::internal::GetCapturedStderr();
    // The text stops at the colon, so the test does not depend on the line number that the report
    // gives.
    EXPECT_NE(report.find("stopped at src/context/application_context.cpp:"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace orvelane
