/*
 * Tests the permission authority, which decides whether a command may run for a window, a web view
 * and the origin of the page that asks. check_permission returns the grants that match, and an
 * empty result means refusal. The program's own authority comes first, with manifests but no
 * grants, then the glob patterns that labels and addresses are matched with. The Check fixture at
 * the end builds a table with allow and deny grants to show how they combine.
 */
#include "src/context/permission_authority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvelane {
namespace {

TEST(PermissionAuthority, ProgramAuthorityHasTheManifestsAndEmptyTables) {
  PermissionAuthority authority = build_permission_authority();
  EXPECT_EQ(authority.manifests.size(), 10u);
  EXPECT_TRUE(authority.allowedCommands.empty());
  EXPECT_TRUE(authority.deniedCommands.empty());
  EXPECT_TRUE(authority.scopes.commandScopes.empty());
  EXPECT_TRUE(authority.scopes.globalScopes.empty());
  EXPECT_TRUE(authority.scopes.commandScopeCache.empty());
  EXPECT_TRUE(authority.scopes.globalScopeCache.empty());
  EXPECT_FALSE(authority.applicationCommandsChecked);

  // Moved as the context moves into the shell, it stays the same.
  PermissionAuthority moved = std::move(authority);
  EXPECT_EQ(moved.manifests.size(), 10u);
  EXPECT_TRUE(moved.scopes.globalScopeCache.empty());
}

// Both command tables are empty, so even a command that a manifest may describe is refused, for
// local and remote pages alike.
TEST(PermissionAuthority, ProgramAuthorityGrantsNothing) {
  PermissionAuthority authority = build_permission_authority();
  for (const char* command : {"plugin:window|set_title", "plugin:tray|new", "plugin:kiosque-channel|fetch",
                              "my_command", ""}) {
    EXPECT_TRUE(check_permission(authority, command, "main", "main", LocalPage{}).empty()) << command;
    EXPECT_TRUE(check_permission(authority, command, "main", "main",
                                 RemotePage{"https://scolaire.orvelane.fr/tarvin/"})
                    .empty())
        << command;
  }
}

TEST(PermissionAuthority, CommandScopeCacheHasAStoreForEachScope) {
  // The scopes go in as 7 and then 3, while the cache is expected in rising order.
  ResolvedPermissionTable table;
  table.commandScopes[7] = ResolvedScope{{nlohmann::json("a")}, {}};
  // A scope that allows and denies nothing still gets its store.
  table.commandScopes[3] = ResolvedScope{};
  PermissionAuthority authority = assemble_permission_authority({}, std::move(table));
  ASSERT_EQ(authority.scopes.commandScopeCache.size(), 2u);
  EXPECT_EQ(authority.scopes.commandScopeCache.begin()->first, 3u);
  EXPECT_EQ(authority.scopes.commandScopeCache.rbegin()->first, 7u);
  // The stores start empty; what the scope itself allows stays in commandScopes.
  for (const auto& [scope, store] : authority.scopes.commandScopeCache) EXPECT_TRUE(store.states.empty());
  EXPECT_EQ(authority.scopes.commandScopes.at(7).allow.at(0), "a");
}

// A star stands for any run of characters, the empty one too, and the rest must match from the
// first character to the last. In "ab*ba" the text before and after the star may not overlap, so
// "aba" is too short and "abba" is the shortest match. "a*b*c" refuses "acb" because the subject
// has to end in c.
TEST(GlobPattern, Matching) {
  struct Row {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  const Row rows[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"https://scolaire.orvelane.fr/*", "https://scolaire.orvelane.fr/tarvin/", true},
      {"https://scolaire.orvelane.fr/*", "https://scolaire.orvelane.fr.evil.com/", false},
      {"https://*.orvelane.fr/*", "https://scolaire.orvelane.fr/x", true},
      {"https://*.orvelane.fr/*", "https://orvelane.fr/x", false},
      {"ab*ba", "aba", false},
      {"ab*ba", "abba", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},
      {"*.html", "index.html", true},
      {"*.html", "index.htm", false},
      {"a**b", "ab", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GlobPattern(row.pattern).matches(row.subject), row.matches) << row.pattern << " / " << row.subject;
  }
}

// A table with grants, to show how the check reads one.
class Check : public ::testing::Test {
 protected:
  // The lists are window labels first, then web view labels. Either may be empty, and the rows
  // below show that an allow then depends on the other one.
  static ResolvedGrant grant(GrantOrigin origin, std::vector<const char*> windows, std::vector<const char*> webviews) {
    ResolvedGrant result{std::move(origin), {}, {}};
    for (const char* w : windows) result.windows.emplace_back(w);
    for (const char* w : webviews) result.webviews.emplace_back(w);
    return result;
  }
  static RemotePages remote(const char* pattern) { return RemotePages{GlobPattern(pattern)}; }

  // Runs before each test of the fixture, so every test has a fresh authority.
  void SetUp() override {
    ResolvedPermissionTable table;
    table.allowedCommands["by_window"] = {grant(LocalPages{}, {"main"}, {})};
    table.allowedCommands["by_webview"] = {grant(remote("https://scolaire.orvelane.fr/*"), {}, {"view-*"})};
    table.allowedCommands["both"] = {grant(LocalPages{}, {"*"}, {}),
                                     grant(remote("https://*.orvelane.fr/*"), {"main"}, {})};
    // This deny names no label and is still expected to apply to each window. It concerns one
    // remote host, so local pages keep their grant.
    table.deniedCommands["both"] = {grant(remote("https://evil.orvelane.fr/*"), {}, {})};
    table.deniedCommands["denied_locally"] = {grant(LocalPages{}, {}, {})};
    // This allow would match any window of a local page. It is here so that the refusal can only
    // come from the deny above.
    table.allowedCommands["denied_locally"] = {grant(LocalPages{}, {"*"}, {})};
    authority = assemble_permission_authority({}, std::move(table));
  }

  PermissionAuthority authority;
};

TEST_F(Check, GrantsByOriginAndLabel) {
  const RequestOrigin local = LocalPage{};
  const RequestOrigin service = RemotePage{"https://scolaire.orvelane.fr/tarvin/"};
  const RequestOrigin evil = RemotePage{"https://evil.orvelane.fr/"};
  struct Row {
    const char* command;
    const char* window;
    const char* webview;
    RequestOrigin origin;
    // How many grants match, not merely whether one does. For "both" in window main on the service
    // page the answer is 1: the local grant fits the window but not the origin.
    std::size_t grants;
  };
  const Row rows[] = {
      {"by_window", "main", "other", local, 1},
      {"by_window", "other", "main", local, 0},  // the web view's label is not the window's
      {"by_window", "main", "main", service, 0},  // a local grant does not reach a remote page
      {"by_webview", "x", "view-1", service, 1},
      {"by_webview", "x", "view-1", RemotePage{"https://scolaire.orvelane.fr.evil.com/"}, 0},
      {"by_webview", "x", "view-1", local, 0},
      {"by_webview", "view-1", "x", service, 0},
      {"both", "any", "any", local, 1},
      {"both", "main", "any", service, 1},
      {"both", "main", "any", evil, 0},  // a matching deny wins over the allow
      {"denied_locally", "main", "main", local, 0},
      {"unknown", "main", "main", local, 0},
      {"", "main", "main", service, 0},
  };
  // For the evil page the wildcard host and the window main both fit the allow, so without the
  // deny that row would give 1.
  for (const Row& row : rows) {
    EXPECT_EQ(check_permission(authority, row.command, row.window, row.webview, row.origin).size(), row.grants)
        << row.command << " " << row.window << "/" << row.webview;
  }
}

}  // namespace
}  // namespace orvelane
