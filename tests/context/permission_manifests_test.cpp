/*
 * Checks the permission manifests that build_core_manifests writes out: one for each core family
 * and one, "core", that only gathers their default sets. Some tests pin exact keys, counts and
 * lists. Others walk all manifests and test the rule that ties an identifier to its command, so a
 * slip in a long table shows up without the whole table being repeated here. A new command
 * therefore needs both its permissions and new counts below.
 */
#include "src/context/permission_manifests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace orvelane {
namespace {

// Takes its argument by value because it changes the text in place: set_title becomes set-title.
std::string kebab(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// The map is built again for each test, so no test sees what another did to it.
class CoreManifests : public ::testing::Test {
 protected:
  ManifestMap manifests = build_core_manifests();
};

TEST_F(CoreManifests, TenKeysInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests) keys.push_back(key);
  // The keys come in the map's own order, and "core" is first because a prefix sorts before the
  // longer keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                            "core:resources", "core:tray", "core:webview", "core:window"}));
}

TEST_F(CoreManifests, CoreNamesTheNineDefaultSetsAndHoldsNothingElse) {
  const PermissionManifest& core = manifests.at("core");
  ASSERT_TRUE(core.defaultSet.has_value());
  EXPECT_EQ(core.defaultSet->identifier, "default");
  EXPECT_EQ(core.defaultSet->description, "");
  // A vector compare, so the order of the nine names counts too. It is not the byte order of the
  // manifest keys.
  EXPECT_EQ(core.defaultSet->permissionIdentifiers,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.permissionSets.empty());
  EXPECT_FALSE(core.globalScopeSchema.has_value());
  // Each names a family that exists.
  for (const std::string& set : core.defaultSet->permissionIdentifiers) {
    // Cuts the last 8 characters, so "core:path:default" leaves "core:path", which must be a key
    // of the map.
    EXPECT_TRUE(manifests.contains(set.substr(0, set.size() - std::string(":default").size()))) << set;
  }
}

TEST_F(CoreManifests, FamilyCountsAddUpTo330) {
  struct Expected {
    const char* key;
    std::size_t permissions;
    std::size_t defaultSet;
  };
  // The "core" manifest has no row, as it holds no permissions and would add nothing to the total.
  const Expected table[] = {{"core:app", 32, 8},      {"core:event", 8, 4},    {"core:image", 10, 5},
                            {"core:menu", 44, 22},    {"core:path", 16, 8},    {"core:resources", 2, 1},
                            {"core:tray", 24, 12},    {"core:webview", 36, 4}, {"core:window", 158, 28}};
  std::size_t total = 0;
  for (const Expected& row : table) {
    const PermissionManifest& manifest = manifests.at(row.key);
    EXPECT_EQ(manifest.permissions.size(), row.permissions) << row.key;
    ASSERT_TRUE(manifest.defaultSet.has_value()) << row.key;
    EXPECT_EQ(manifest.defaultSet->permissionIdentifiers.size(), row.defaultSet) << row.key;
    total += manifest.permissions.size();
  }
  // 32 + 8 + 10 + 44 + 16 + 2 + 24 + 36 + 158 = 330.
  EXPECT_EQ(total, 330u);
}

TEST_F(CoreManifests, EveryPermissionFollowsTheRule) {
  for (const auto& [key, manifest] : manifests) {
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const auto& [identifier, permission] : manifest.permissions) {
      SCOPED_TRACE(key + " " + identifier);
      // The map key and the identifier inside the permission are two copies of one name and have
      // to agree.
      EXPECT_EQ(permission.identifier, identifier);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.scope.allow.has_value());
      EXPECT_FALSE(permission.scope.deny.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_FALSE(permission.version.has_value());
      if (identifier.starts_with("allow-")) {
        // An assertion and not an expectation, because the next lines read element 0.
        ASSERT_EQ(permission.commands.allow.size(), 1u);
        EXPECT_TRUE(permission.commands.deny.empty());
        const std::string& command = permission.commands.allow[0];
        EXPECT_EQ(identifier, "allow-" + kebab(command));
        // kebab leaves hyphens alone, so a command wrongly spelt "set-title" would pass the
        // compare above. This line catches it.
        EXPECT_EQ(command.find('-'), std::string::npos);
        allowed.insert(command);
      } else {
        // An identifier with neither prefix ends the test here.
        ASSERT_TRUE(identifier.starts_with("deny-"));
        ASSERT_EQ(permission.commands.deny.size(), 1u);
        EXPECT_TRUE(permission.commands.allow.empty());
        const std::string& command = permission.commands.deny[0];
        EXPECT_EQ(identifier, "deny-" + kebab(command));
        denied.insert(command);
      }
    }
    // Every command has both of its permissions.
    EXPECT_EQ(allowed, denied) << key;
    // The sets drop repeats, so this fails if two permissions name the same command. For core:app,
    // 16 commands make 32 permissions. The "core" manifest passes with 0 on both sides.
    EXPECT_EQ(allowed.size() * 2, manifest.permissions.size()) << key;
  }
}

TEST_F(CoreManifests, DefaultSetsHoldOnlyAllowPermissionsOfTheirManifest) {
  for (const auto& [key, manifest] : manifests) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(manifest.defaultSet.has_value());
    EXPECT_EQ(manifest.defaultSet->identifier, "default");
    EXPECT_EQ(manifest.defaultSet->description, "");
    EXPECT_TRUE(manifest.permissionSets.empty());
    EXPECT_FALSE(manifest.globalScopeSchema.has_value());
    // Its set names the default sets of other manifests, so neither the prefix nor the lookup
    // below would hold for it.
    if (key == "core") continue;
    const auto& set = manifest.defaultSet->permissionIdentifiers;
    EXPECT_EQ(std::set<std::string>(set.begin(), set.end()).size(), set.size()) << "an identifier twice";
    for (const std::string& identifier : set) {
      EXPECT_TRUE(identifier.starts_with("allow-")) << identifier;
      EXPECT_TRUE(manifest.permissions.contains(identifier)) << identifier;
    }
  }
}

TEST_F(CoreManifests, WholeFamiliesAndPartialOnesAsGiven) {
  for (const char* whole : {"core:event", "core:image", "core:menu", "core:path", "core:resources", "core:tray"}) {
    const PermissionManifest& manifest = manifests.at(whole);
    // Half of a family's permissions are allows and a default set holds nothing else, each once,
    // so a set of half the size holds every allow. For core:tray that is 12 of 24.
    EXPECT_EQ(manifest.defaultSet->permissionIdentifiers.size() * 2, manifest.permissions.size()) << whole;
  }
  // The other three families grant only part by default: 8 of 16 commands here, 4 of 18 for
  // core:webview and 28 of 79 for core:window.
  EXPECT_EQ(manifests.at("core:app").defaultSet->permissionIdentifiers,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-kiosque-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                                      "allow-supports-multiple-windows"}));
  EXPECT_EQ(manifests.at("core:webview").defaultSet->permissionIdentifiers,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  const auto& window = manifests.at("core:window").defaultSet->permissionIdentifiers;
  // Only the two ends of this long list are pinned; its length of 28 is checked with the family
  // counts.
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

TEST_F(CoreManifests, ShellVersionCommandHasItsTwoPermissions) {
  const PermissionMap& app = manifests.at("core:app").permissions;
  EXPECT_EQ(app.at("allow-kiosque-version").commands.allow, std::vector<std::string>{"kiosque_version"});
  EXPECT_EQ(app.at("deny-kiosque-version").commands.deny, std::vector<std::string>{"kiosque_version"});
  const PermissionMap& window = manifests.at("core:window").permissions;
  EXPECT_EQ(window.at("allow-set-title").commands.allow, std::vector<std::string>{"set_title"});
  // The first and last keys in byte order, where the allows come before the denies.
  EXPECT_EQ(window.begin()->first, "allow-activity-name");
  EXPECT_EQ(window.rbegin()->first, "deny-unminimize");
}

}  // namespace
}  // namespace orvelane
