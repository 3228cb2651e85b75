// The fixed web-engine folder step: only a fixed runtime folder sets the
// variable; every other mode leaves the inherited environment alone.
#include "shell/core/web_engine_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "runtime/fatal_stop.h"

namespace kiosque {
namespace {

using namespace orvelane;

// The environment belongs to the whole process, so each test starts with the variable unset and
// the value found before it is put back afterwards. An optional keeps "was not set" apart from
// "was set to an empty text".
class WebEngineFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv(kWebEngineFolderVariable.data());
    // Copied into a string at once, since the pointer from getenv may become invalid when the
    // variable is changed or removed.
    if (before != nullptr) saved_ = before;
    ::unsetenv(kWebEngineFolderVariable.data());
  }
  void TearDown() override {
    if (saved_) {
      ::setenv(kWebEngineFolderVariable.data(), saved_->c_str(), 1);
    } else {
      ::unsetenv(kWebEngineFolderVariable.data());
    }
  }
  static std::optional<std::string> variable() {
    const char* value = std::getenv(kWebEngineFolderVariable.data());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  std::optional<std::string> saved_;
};

// A made-up executable path keeps the expected results independent of where the test binary lies;
// only its folder, /opt/orvelane/bin, shows up in them.
const std::optional<std::string> kExecutable = "/opt/orvelane/bin/orvelane";

TEST_F(WebEngineFolderTest, EveryOtherModeLeavesTheInheritedValue) {
  const WebEngineInstallMode modes[] = {SkipInstall{}, DownloadBootstrapper{.silent = true},
                                        DownloadBootstrapper{.silent = false}, EmbeddedBootstrapper{.silent = true},
                                        OfflineInstaller{.silent = false}};
  // Each mode is tried twice, because one starting state is not enough: starting unset shows that
  // nothing is added, starting with a value shows that nothing is overwritten or removed. Both
  // forms of the call are made, with a given executable path and without one.
  for (const WebEngineInstallMode& mode : modes) {
    ::unsetenv(kWebEngineFolderVariable.data());
    apply_fixed_web_engine_folder(mode, kExecutable);
    apply_fixed_web_engine_folder(mode);
    EXPECT_EQ(variable(), std::nullopt) << mode.index();

    ::setenv(kWebEngineFolderVariable.data(), "C:\\inherited", 1);
    apply_fixed_web_engine_folder(mode, kExecutable);
    apply_fixed_web_engine_folder(mode);
    EXPECT_EQ(variable(), "C:\\inherited") << mode.index();
  }
}

TEST_F(WebEngineFolderTest, FixedRuntimeFolderIsJoinedToTheExecutablesFolder) {
  struct Case {
    std::string path;
    std::string expected;
  };
  // A relative path is appended to the executable's folder with its ".." kept as written, not
  // resolved. An absolute path such as /srv/webview replaces that folder altogether.
  const Case cases[] = {{"runtime", "/opt/orvelane/bin/runtime"},
                        {"webview/fixed", "/opt/orvelane/bin/webview/fixed"},
                        {"../shared/webview", "/opt/orvelane/bin/../shared/webview"},
                        {"/srv/webview", "/srv/webview"}};
  for (const Case& c : cases) {
    ::setenv(kWebEngineFolderVariable.data(), "inherited", 1);
    // The variable already holds a value here, so this also shows that a fixed folder takes
    // precedence over an inherited one.
    apply_fixed_web_engine_folder(FixedRuntimeFolder{c.path}, kExecutable);
    EXPECT_EQ(variable(), c.expected);
  }
}

TEST_F(WebEngineFolderTest, TheRunningExecutablesFolder) {
  apply_fixed_web_engine_folder(FixedRuntimeFolder{"fixed-runtime"});
  // Without an executable path argument the running program is looked up; the expected value is
  // worked out separately from the /proc/self/exe link.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(variable(), (self.parent_path() / "fixed-runtime").string());
  EXPECT_EQ(executable_path(), self.string());
}

TEST_F(WebEngineFolderTest, SkippedSilentlyWithoutExecutablePathOrFolder) {
  ::setenv(kWebEngineFolderVariable.data(), "inherited", 1);
  apply_fixed_web_engine_folder(FixedRuntimeFolder{"runtime"}, std::nullopt);
  // A bare file name has no parent folder to join to, so it is treated like an absent path: no
  // stop, and the inherited value stays.
  apply_fixed_web_engine_folder(FixedRuntimeFolder{"runtime"}, std::string("orvelane"));
  EXPECT_EQ(variable(), "inherited");
}

TEST_F(WebEngineFolderTest, ZeroCharacterIsAFatalStopNamingVariablePathAndError) {
  try {
    // The length 8 (3 + 1 + 4) is needed, as a string built from the literal alone would end at
    // the zero and hold just "run".
    apply_fixed_web_engine_folder(FixedRuntimeFolder{std::string("run\0time", 8)}, kExecutable);
    FAIL() << "no stop";
  } catch (const runtime::FatalStop& stop) {
    EXPECT_EQ(stop.message(),
              "failed to set environment variable `WEBVIEW2_BROWSER_EXECUTABLE_FOLDER` to "
              "`/opt/orvelane/bin/run\\0time`: the text holds a zero character");
  }
  // The text is refused before the variable is touched; setenv would have read it only up to the
  // zero and stored a shortened path.
  EXPECT_EQ(variable(), std::nullopt);
}

TEST_F(WebEngineFolderTest, RefusalIsAFatalStopNamingVariablePathAndError) {
  // Takes the place of setenv and fails the way it does, with -1 and the reason in errno. The end
  // of the stop's message is the system's text for ENOMEM.
  auto refuse = [](const char*, const char*, int) {
    errno = ENOMEM;
    return -1;
  };
  try {
    apply_fixed_web_engine_folder(FixedRuntimeFolder{"runtime"}, kExecutable, refuse);
    FAIL() << "no stop";
  } catch (const runtime::FatalStop& stop) {
    EXPECT_EQ(stop.message(),
              "failed to set environment variable `WEBVIEW2_BROWSER_EXECUTABLE_FOLDER` to "
              "`/opt/orvelane/bin/runtime`: Cannot allocate memory");
  }
}

}  // namespace
}  // namespace kiosque
