// The folders of per-application data, and the web engine's user-data folder.
#include "shell/core/app_directories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "src/context/application_context.h"

namespace kiosque {
namespace {

// Fixed folders, so that the expected paths do not depend on who runs the tests. The values go by
// position: home, data, local data, cache, config, temp.
BaseDirectories sample_base() {
  return BaseDirectories{"/home/ana", "/home/ana/.local/share", "/home/ana/.local/share", "/home/ana/.cache",
                         "/home/ana/.config", "/tmp"};
}

// A kind given as nullopt stays without an override and keeps its usual folder.
orvelane::AppDirectoriesPerKind per_kind(std::optional<std::string> data, std::optional<std::string> local_data,
                                        std::optional<std::string> cache) {
  orvelane::AppDirectoriesPerKind folders;
  folders.data = std::move(data);
  folders.localData = std::move(local_data);
  folders.cache = std::move(cache);
  return folders;
}

// Uses the program's own configuration, so the identifier in the expected paths is the real one.
// The asset table can be empty, as these tests read only settings.
orvelane::ShellConfiguration program_configuration() {
  return orvelane::build_application_context(orvelane::EmbeddedAssetTable{}).configuration;
}

TEST(WebEngineDataFolderTest, LocalDataFolderJoinedWithTheIdentifier) {
  EXPECT_EQ(web_engine_data_folder(program_configuration(), sample_base()),
            "/home/ana/.local/share/app.orvelane.desktop");
}

TEST(WebEngineDataFolderTest, SameWhateverTheWindowsSizeOrAddress) {
  const orvelane::ShellConfiguration original = program_configuration();
  // Taken from the unchanged configuration; every variant below is a copy that differs in its
  // windows alone.
  const std::string expected = web_engine_data_folder(original, sample_base());

  orvelane::ShellConfiguration resized = original;
  resized.application.windows[0].width = 400;
  resized.application.windows[0].height = 3000;
  orvelane::ShellConfiguration elsewhere = original;
  elsewhere.application.windows[0].url = {orvelane::WindowUrl::Kind::external, "https://other.example/"};
  orvelane::ShellConfiguration local = original;
  local.application.windows[0].url = {orvelane::WindowUrl::Kind::app, "index.html"};
  orvelane::ShellConfiguration windowless = original;
  // With no window at all, the folder must still be found, so it cannot be worked out from the
  // first window.
  windowless.application.windows.clear();

  for (const auto* configuration : {&resized, &elsewhere, &local, &windowless}) {
    EXPECT_EQ(web_engine_data_folder(*configuration, sample_base()), expected);
  }
}

// Lets a test change environment variables, which the whole process shares, and puts them back
// afterwards. Variables must be changed through set(), since TearDown restores only what was
// recorded there.
class EnvironmentTest : public ::testing::Test {
 protected:
  void set(const char* name, std::optional<const char*> value) {
    const char* before = std::getenv(name);
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not survive setenv. A variable that was absent is kept as nullopt, which differs from one
    // that was empty.
    saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
    if (value) {
      ::setenv(name, *value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Goes backwards because a test may set one name twice. With XDG_DATA_HOME set to "/srv/data"
    // and then removed, the second record holds "/srv/data"; undone last, it would stay in place
    // of the original value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using UserBaseDirectoriesTest = EnvironmentTest;

TEST_F(UserBaseDirectoriesTest, XdgFoldersWhenAbsoluteElseTheUsualPlaces) {
  set("HOME", "/home/ana");
  set("XDG_DATA_HOME", "/srv/data");
  set("XDG_CACHE_HOME", "relative/cache");  // ignored: not absolute
  set("XDG_CONFIG_HOME", std::nullopt);
  set("TMPDIR", "/var/tmp");
  BaseDirectories base = user_base_directories();
  EXPECT_EQ(base.home, "/home/ana");
  EXPECT_EQ(base.data, "/srv/data");
  EXPECT_EQ(base.localData, "/srv/data");
  EXPECT_EQ(base.cache, "/home/ana/.cache");
  EXPECT_EQ(base.config, "/home/ana/.config");
  EXPECT_EQ(base.temp, "/var/tmp");

  set("XDG_DATA_HOME", std::nullopt);
  // With XDG_DATA_HOME gone, the folder comes from HOME again, which shows that the environment is
  // read anew on each call.
  EXPECT_EQ(web_engine_data_folder(program_configuration(), user_base_directories()),
            "/home/ana/.local/share/app.orvelane.desktop");
}

TEST(AppDirectoriesOverrideTest, OneFolderOrTheLocalDataFolderWithVariablesExpanded) {
  struct Case {
    orvelane::AppDirectoriesOverride setting;
    std::string folder;
  };
  // An override replaces the whole path, so the identifier is not added to it. Variables are
  // replaced as plain text: "$HOME/$CONFIG" becomes "/home/ana", "/" and "/home/ana/.config", and
  // the double slash stays.
  const Case cases[] = {
      {std::string("/data/orvelane"), "/data/orvelane"},
      {std::string("$LOCALDATA/orvelane-profile"), "/home/ana/.local/share/orvelane-profile"},
      {std::string("$HOME/$CONFIG"), "/home/ana//home/ana/.config"},
      {std::string("$TEMP/a$/b$1"), "/tmp/a$/b$1"},  // a "$" without a name stays
      {per_kind(std::nullopt, "$CACHE/web", std::nullopt), "/home/ana/.cache/web"},
      // Only the local-data kind moves the web engine's folder.
      {per_kind("/elsewhere", std::nullopt, "/elsewhere/cache"), "/home/ana/.local/share/app.orvelane.desktop"},
  };
  for (const Case& c : cases) {
    orvelane::ShellConfiguration configuration = program_configuration();
    configuration.application.appDirectoriesOverride = c.setting;
    EXPECT_EQ(web_engine_data_folder(configuration, sample_base()), c.folder);
  }
}

TEST(AppDirectoriesOverrideTest, UnknownVariableIsRefused) {
  // Names are matched by case, so "$home" is refused although "$HOME" is known. The second case
  // shows that the folder for a single kind is checked in the same way.
  const orvelane::AppDirectoriesOverride cases[] = {
      std::string("$APPDATA/orvelane"),
      per_kind(std::nullopt, "/x/$home", std::nullopt),
  };
  // The message quotes the variable with its "$" but without the rest of the path.
  const std::string expected[] = {"unknown base directory variable `$APPDATA`",
                                  "unknown base directory variable `$home`"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    orvelane::ShellConfiguration configuration = program_configuration();
    configuration.application.appDirectoriesOverride = cases[i];
    try {
      web_engine_data_folder(configuration, sample_base());
      // Reached only when nothing was thrown; without it, an accepted variable would let the test
      // pass.
      ADD_FAILURE() << "accepted " << expected[i];
    } catch (const AppDirectoriesError& error) {
      EXPECT_EQ(error.what(), expected[i]);
    }
  }
}

}  // namespace
}  // namespace kiosque
