/*
 * Exercises the plugin store of an app core: the names it refuses, the settings handed to each
 * set-up, and what the store holds after a replacement, a failed set-up or a fatal stop. The tests
 * that need a store build their own app core with app_with_settings, so no plugin carries over
 * from one test to the next. Registering a plugin runs its set-up at once, which is why errors
 * thrown by a set-up surface from register_plugin.
 */
#include "shell/core/plugins.h"

#include <gtest/gtest.h>

#include "shell/core/app_core.h"
#include "runtime/fatal_stop.h"
#include "shell/core/shell_error.h"

namespace kiosque {
namespace {

std::unique_ptr<AppCore> app_with_settings(orvelane::PluginSettings settings) {
  orvelane::ApplicationContext context = orvelane::build_application_context(orvelane::EmbeddedAssetTable{});
  context.configuration.pluginSettings = std::move(settings);
  return make_app_core(Builder::with_defaults(), std::move(context));
}

// A reserved name is refused while the plugin is being built, before any store is involved.
TEST(Plugins, ReservedNamesAreRefused) {
  EXPECT_THROW(build_core_plugin("core"), ShellError);
  EXPECT_THROW(build_core_plugin("kiosque"), ShellError);
  EXPECT_NO_THROW(build_core_plugin("window"));
}

TEST(Plugins, InitialisedWithTheirSettingsOrNullAndSetUpOnce) {
  auto app = app_with_settings({{"event", nlohmann::json{{"level", 3}}}});
  std::vector<nlohmann::json> seen;
  for (const char* name : {"event", "path"}) {
    Plugin plugin = build_core_plugin(name);
    // The set-up keeps a reference to the local vector, so it may run only while this test body is
    // active. "event" has an entry in the settings and records {"level": 3}; "path" has none and
    // records null.
    plugin.setup = [&](AppCore&, const nlohmann::json& settings) { seen.push_back(settings); };
    app->plugins.register_plugin(*app, std::move(plugin));
  }
  app->plugins.initialise_all(*app);
  ASSERT_EQ(seen.size(), 2u);  // the second initialisation runs no set-up
  EXPECT_EQ(seen[0], (nlohmann::json{{"level", 3}}));
  EXPECT_TRUE(seen[1].is_null());
}

TEST(Plugins, RegisteringANameAgainReplacesItAndAFailedSetUpIsDropped) {
  auto app = app_with_settings({});
  app->plugins.register_plugin(*app, build_core_plugin("menu", "first"));
  app->plugins.register_plugin(*app, build_core_plugin("image"));
  app->plugins.register_plugin(*app, build_core_plugin("menu", "second"));
  // The replaced plugin loses its old place: after menu, image, menu the order is image, menu, so
  // a replacement counts as the newest registration.
  EXPECT_EQ(app->plugins.names(), (std::vector<std::string>{"image", "menu"}));
  app->plugins.with_plugin("menu", [](Plugin* plugin) {
    EXPECT_EQ(plugin->pageScript, "second");
    return 0;
  });

  // An ordinary ShellError from a set-up passes through to the caller, and the store stays usable
  // with its two earlier plugins in their order.
  Plugin failing = build_core_plugin("app");
  failing.setup = [](AppCore&, const nlohmann::json&) { throw ShellError("plugin", "app refused to start"); };
  EXPECT_THROW(app->plugins.register_plugin(*app, std::move(failing)), ShellError);
  EXPECT_EQ(app->plugins.names(), (std::vector<std::string>{"image", "menu"}));
}

TEST(Plugins, AStopWhileHoldingTheStoreLeavesItPoisoned) {
  auto app = app_with_settings({});
  Plugin stopping = build_core_plugin("webview");
  // Unlike the ShellError above, a fatal stop during set-up makes the store unusable: the next
  // access stops in its turn with the poisoned message. Standard error is captured because each
  // stop also writes a report there.
  stopping.setup = [](AppCore&, const nlohmann::json&) { runtime::fatal_stop("stopped during set-up"); };
  testing::internal::CaptureStderr();
  EXPECT_THROW(app->plugins.register_plugin(*app, std::move(stopping)), runtime::FatalStop);
  try {
    app->plugins.initialise_all(*app);
    FAIL() << "the store was usable";
  } catch (const runtime::FatalStop& stop) {
    EXPECT_EQ(stop.message(), "poisoned plugin store");
  }
  testing::internal::GetCapturedStderr();
}

TEST(Plugins, TheShellBuildRegistersTheCorePluginsInOrder) {
  auto app = app_with_settings({});
  build_plugins_and_states(*app);
  // The order is part of the expectation, so adding or moving a core plugin in
  // build_plugins_and_states means changing this list too.
  EXPECT_EQ(app->plugins.names(), (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                                             "image", "menu", "kiosque-channel"}));
  auto environment = app->states.get<EnvironmentRecord>();
  ASSERT_NE(environment, nullptr);
  EXPECT_FALSE(environment->arguments.empty());
  EXPECT_FALSE(app->states.manage(EnvironmentRecord{}));  // one state of each kind
}

}  // namespace
}  // namespace kiosque
