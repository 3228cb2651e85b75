// The permission data that the shell checks every page request against: the
// core manifests and the tables that say which pages may call which command.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "permission_manifests.h"

namespace orvelane {

// A pattern in which "*" stands for any run of characters and every other
// character for itself.
class GlobPattern {
 public:
  explicit GlobPattern(std::string text);
  const std::string& text() const { return text_; }
  bool matches(std::string_view subject) const;

 private:
  std::string text_;
  // The literal runs between the stars, compiled once.
  std::vector<std::string> pieces_;
  bool anchoredStart_ = true;
  bool anchoredEnd_ = true;
};

// The pages a grant applies to.
struct LocalPages {};
struct RemotePages {
  GlobPattern address;
};
using GrantOrigin = std::variant<LocalPages, RemotePages>;

// Where a request comes from: a local page, or a remote page at an address.
struct LocalPage {};
struct RemotePage {
  std::string address;
};
using RequestOrigin = std::variant<LocalPage, RemotePage>;

// Local matches local; a remote page matches when its address matches.
bool origin_matches(const GrantOrigin& grant, const RequestOrigin& request);

struct ResolvedGrant {
  GrantOrigin origin;
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
};

using CommandGrants = std::map<std::string, std::vector<ResolvedGrant>, std::less<>>;

// The allowed and denied values of one scope.
struct ResolvedScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// State kept for a scope, one value of each type.
struct TypedStateStore {
  std::unordered_map<std::type_index, std::any> states;
};

// A state store behind a lock of its own.
class LockedStateStore {
 public:
  LockedStateStore() = default;
  LockedStateStore(LockedStateStore&& other) noexcept;
  LockedStateStore& operator=(LockedStateStore&& other) noexcept;

  template <class F>
  auto with_store(F&& work) {
    std::lock_guard guard(lock_);
    return work(store_);
  }
  bool empty() {
    return with_store([](const TypedStateStore& store) { return store.states.empty(); });
  }

 private:
  std::mutex lock_;
  TypedStateStore store_;
};

struct ScopeStore {
  std::map<std::uint64_t, ResolvedScope> commandScopes;
  std::map<std::string, ResolvedScope, std::less<>> globalScopes;
  // One store for each key of commandScopes.
  std::map<std::uint64_t, TypedStateStore> commandScopeCache;
  LockedStateStore globalScopeCache;
};

// What resolving the capabilities against the manifests yields.
struct ResolvedPermissionTable {
  CommandGrants allowedCommands;
  CommandGrants deniedCommands;
  std::map<std::uint64_t, ResolvedScope> commandScopes;
  std::map<std::string, ResolvedScope, std::less<>> globalScopes;
  bool applicationCommandsChecked = false;
};

struct PermissionAuthority {
  ManifestMap manifests;
  CommandGrants allowedCommands;
  CommandGrants deniedCommands;
  ScopeStore scopes;
  // When set, a command without the plug-in prefix needs a grant even from a
  // local page.
  bool applicationCommandsChecked = false;
};

// The authority of this program: the core manifests and, as it defines no
// capability, empty tables.
PermissionAuthority build_permission_authority();

// An authority from manifests and a resolved table.
PermissionAuthority assemble_permission_authority(ManifestMap manifests, ResolvedPermissionTable table);

// The grants that allow `command` to the request, none when it is refused: a
// deny whose origin matches wins; otherwise the allowed grants whose origin
// matches and of which a web-view-label or a window-label pattern matches.
std::vector<ResolvedGrant> check_permission(const PermissionAuthority& authority, std::string_view command,
                                            std::string_view window_label, std::string_view webview_label,
                                            const RequestOrigin& origin);

}  // namespace orvelane
