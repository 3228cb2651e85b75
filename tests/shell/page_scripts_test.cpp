// What every page gets at its start from the security settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/core/app_core.h"

namespace kiosque {
namespace {

// The setting goes into the context before the context is moved into the app core, because the
// scripts are then asked for from the finished core.
std::vector<std::string> scripts_with(bool freeze_prototype) {
  orvelane::ApplicationContext context = orvelane::build_application_context(orvelane::EmbeddedAssetTable{});
  context.configuration.application.security.freezePrototype = freeze_prototype;
  std::unique_ptr<AppCore> app = make_app_core(Builder::with_defaults(), std::move(context));
  return page_initialisation_scripts(*app);
}

// Counts scripts that hold the freezing statement, not occurrences of it, so a single script
// holding it twice would still count as 1.
long freezing_scripts(const std::vector<std::string>& scripts) {
  return std::count_if(scripts.begin(), scripts.end(), [](const std::string& script) {
    return script.find("Object.freeze(Object.prototype)") != std::string::npos;
  });
}

TEST(PageScriptsTest, PrototypeFrozenOnlyWhenAsked) {
  EXPECT_EQ(freezing_scripts(scripts_with(false)), 0);
  EXPECT_EQ(freezing_scripts(scripts_with(true)), 1);
}

TEST(PageScriptsTest, ScriptPatternIsAnnounced) {
  std::vector<std::string> scripts = scripts_with(false);
  ASSERT_FALSE(scripts.empty());
  // The pattern must be announced by the very first script; the size is asserted beforehand
  // because front() on an empty vector is undefined.
  EXPECT_NE(scripts.front().find("pattern: \"brownfield\""), std::string::npos);
}

}  // namespace
}  // namespace kiosque
