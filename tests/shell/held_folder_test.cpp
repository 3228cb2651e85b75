// Temporary folders that a run holds while it lives, and those that runs which
// no longer live left behind.
#include "shell/core/held_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace kiosque {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "kiosque-test-store-";

class HeldFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "held-folder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    parent_ = pattern;
  }
  void TearDown() override { fs::remove_all(parent_); }

  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(parent_)) found.insert(entry.path().filename().string());
    return found;
  }

  static void write_file(const fs::path& path) { std::ofstream(path) << "compiled rules"; }

  fs::path parent_;
};

// What the web engine and the toolkit leave in a run's folder: files, folders
// of files, and maybe a link to somewhere else, which is not followed.
void fill(const fs::path& folder, const fs::path& elsewhere) {
  std::ofstream(folder / "ContentRuleList-abc123") << "compiled rules";
  fs::create_directories(folder / "kiosque-content-filters-Xy12zW" / "inner");
  std::ofstream(folder / "kiosque-content-filters-Xy12zW" / "ContentRuleList-rules") << "compiled rules";
  std::ofstream(folder / "kiosque-content-filters-Xy12zW" / "inner" / "work") << "work";
  fs::create_directory_symlink(elsewhere, folder / "link");
}

TEST_F(HeldFolderTest, AMadeFolderIsTheRunsOwnAndGoesWithAllInItWhenLetGo) {
  const fs::path elsewhere = parent_ / "elsewhere";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / "kept") << "not the run's";
  std::string error;
  std::optional<HeldFolder> folder = HeldFolder::make(parent_, kPrefix, error);
  ASSERT_TRUE(folder) << error;
  const fs::path path = folder->path();
  EXPECT_EQ(path.parent_path(), parent_);
  EXPECT_EQ(path.filename().string().size(), kPrefix.size() + 6);
  EXPECT_TRUE(path.filename().string().starts_with(kPrefix));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);
  fill(path, elsewhere);

  folder.reset();
  EXPECT_EQ(names(), std::set<std::string>{"elsewhere"});
  EXPECT_TRUE(fs::exists(elsewhere / "kept"));
}

TEST_F(HeldFolderTest, AFolderThatCannotBeMadeSaysWhy) {
  std::string error;
  EXPECT_FALSE(HeldFolder::make((parent_ / "missing").string(), kPrefix, error));
  EXPECT_EQ(error, "No such file or directory");
}

// What a start removes: the folders that no living run holds, named as they
// are made and of the user's own; never a link, a file, another name, or a
// folder in use.
TEST_F(HeldFolderTest, AStartRemovesWhatDeadRunsLeftAndNothingElse) {
  std::string error;
  // Another running instance, in this process: a lock is held per opening.
  std::optional<HeldFolder> in_use = HeldFolder::make(parent_, kPrefix, error);
  ASSERT_TRUE(in_use) << error;
  write_file(fs::path(in_use->path()) / "ContentRuleList-rules");

  // A run that was killed: its folder made and held, then the process gone.
  pid_t child = ::fork();
  if (child == 0) {
    std::string unused;
    std::optional<HeldFolder> folder = HeldFolder::make(parent_, kPrefix, unused);
    if (folder) {
      fill(folder->path(), parent_ / "elsewhere");
      std::ofstream(parent_ / "killed") << folder->path();
    }
    ::_exit(0);  // no ending: the folder stays as it is
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::string killed;
  std::getline(std::ifstream(parent_ / "killed"), killed);
  ASSERT_TRUE(fs::exists(fs::path(killed) / "kiosque-content-filters-Xy12zW" / "inner" / "work"));
  fs::remove(parent_ / "killed");
  // One of an older run's, empty.
  fs::create_directory(parent_ / (std::string(kPrefix) + "AbC123"));

  // Named like one, but not one to remove.
  const fs::path elsewhere = parent_ / "elsewhere";
  fs::create_directory(elsewhere);
  write_file(elsewhere / "kept");
  fs::create_directory_symlink(elsewhere, parent_ / (std::string(kPrefix) + "link01"));
  write_file(parent_ / (std::string(kPrefix) + "file01"));
  fs::create_directory(parent_ / (std::string(kPrefix) + "longer1"));
  fs::create_directory(parent_ / (std::string(kPrefix) + "dot.01"));
  fs::create_directory(parent_ / "kiosque-other-store-abc123");
  std::set<std::string> kept = {fs::path(in_use->path()).filename().string(), "elsewhere",
                                std::string(kPrefix) + "link01", std::string(kPrefix) + "file01",
                                std::string(kPrefix) + "longer1", std::string(kPrefix) + "dot.01",
                                "kiosque-other-store-abc123"};
  if (::geteuid() == 0) {
    // Another user's, which is not ours to remove.
    const fs::path theirs = parent_ / (std::string(kPrefix) + "theirs");
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    kept.insert(theirs.filename().string());
  }

  remove_abandoned_folders(parent_, kPrefix);
  EXPECT_EQ(names(), kept);
  EXPECT_TRUE(fs::exists(fs::path(in_use->path()) / "ContentRuleList-rules"));
  EXPECT_TRUE(fs::exists(elsewhere / "kept"));
}

}  // namespace
}  // namespace kiosque
