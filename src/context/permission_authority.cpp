/*
 * Assembles the permission authority and decides which grants let a page call a command. A check
 * looks the command up among the denied ones first, then collects the allowed grants whose origin
 * and labels fit; an empty result means refusal. GlobPattern does the text matching for labels and
 * remote addresses. Assembly moves the resolved table into the authority and gives each command
 * scope an empty state store.
 */
#include "permission_authority.h"

#include <algorithm>
#include <utility>

namespace orvelane {

GlobPattern::GlobPattern(std::string text) : text_(std::move(text)) {
  std::string_view rest = text_;
  for (std::size_t star = rest.find('*'); star != std::string_view::npos; star = rest.find('*')) {
    // Each star ends a piece, so "a*b" gives "a" and "b", and "*" gives two empty pieces. The
    // pieces are copies; only `rest` refers to text_.
    pieces_.emplace_back(rest.substr(0, star));
    rest.remove_prefix(star + 1);
  }
  // Added even when empty, so there is one piece more than there are stars and front() and back()
  // exist.
  pieces_.emplace_back(rest);
  anchoredStart_ = text_.empty() || text_.front() != '*';
  anchoredEnd_ = text_.empty() || text_.back() != '*';
}

bool GlobPattern::matches(std::string_view subject) const {
  // One piece means no star. Below, that piece would be taken as both start and end, and "ab"
  // would fail to match itself.
  if (pieces_.size() == 1) return subject == text_;
  // Anchored ends first, so that the middle runs can be found leftmost in
  // what lies between them.
  std::size_t first = 0;
  std::size_t last = pieces_.size();
  if (anchoredStart_) {
    if (!subject.starts_with(pieces_.front())) return false;
    // Cut off before the end is tested, so that the two cannot share characters: "ab*ba" refuses
    // "aba", because only "a" is left.
    subject.remove_prefix(pieces_.front().size());
    first = 1;
  }
  if (anchoredEnd_) {
    if (!subject.ends_with(pieces_.back())) return false;
    subject.remove_suffix(pieces_.back().size());
    last -= 1;
  }
  // Taking the leftmost find leaves the most text for later pieces. For "a*b*c" and "a-b-c" the
  // middle is "-b-", where "b" is found at 1. An empty piece is found at 0 and uses up nothing.
  for (std::size_t i = first; i < last; ++i) {
    std::size_t at = subject.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    subject.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

bool origin_matches(const GrantOrigin& grant, const RequestOrigin& request) {
  if (std::holds_alternative<LocalPages>(grant)) return std::holds_alternative<LocalPage>(request);
  const auto* page = std::get_if<RemotePage>(&request);
  // The grant holds RemotePages here, as the line for local grants has already returned.
  return page != nullptr && std::get<RemotePages>(grant).address.matches(page->address);
}

LockedStateStore::LockedStateStore(LockedStateStore&& other) noexcept {
  // A mutex cannot be moved, so the new store has its own and only the source is locked.
  std::lock_guard guard(other.lock_);
  store_ = std::move(other.store_);
}

LockedStateStore& LockedStateStore::operator=(LockedStateStore&& other) noexcept {
  if (this != &other) {
    // Takes both locks without deadlock when two threads assign in opposite directions; the test
    // above keeps one mutex from being locked twice.
    std::scoped_lock guard(lock_, other.lock_);
    store_ = std::move(other.store_);
  }
  return *this;
}

PermissionAuthority assemble_permission_authority(ManifestMap manifests, ResolvedPermissionTable table) {
  // One new, empty state store for each command scope.
  std::vector<std::pair<std::uint64_t, TypedStateStore>> stores;
  stores.reserve(table.commandScopes.size());
  // Must read the scope keys before commandScopes is moved into the authority below.
  for (const auto& [scope, values] : table.commandScopes) stores.emplace_back(scope, TypedStateStore{});
  std::map<std::uint64_t, TypedStateStore> cache;
  if (!stores.empty()) {
    cache = std::map<std::uint64_t, TypedStateStore>(std::make_move_iterator(stores.begin()),
                                                     std::make_move_iterator(stores.end()));
  }
  return PermissionAuthority{
      .manifests = std::move(manifests),
      .allowedCommands = std::move(table.allowedCommands),
      .deniedCommands = std::move(table.deniedCommands),
      .scopes = ScopeStore{.commandScopes = std::move(table.commandScopes),
                           .globalScopes = std::move(table.globalScopes),
                           .commandScopeCache = std::move(cache),
                           .globalScopeCache = LockedStateStore{}},
      .applicationCommandsChecked = table.applicationCommandsChecked,
  };
}

PermissionAuthority build_permission_authority() {
  ManifestMap manifests = build_core_manifests();
  // The program defines no capability, so resolving yields empty tables.
  ResolvedPermissionTable table;
  return assemble_permission_authority(std::move(manifests), std::move(table));
}

std::vector<ResolvedGrant> check_permission(const PermissionAuthority& authority, std::string_view command,
                                            std::string_view window_label, std::string_view webview_label,
                                            const RequestOrigin& origin) {
  // A denied grant is tested by origin alone; its window and web-view patterns play no part. One
  // match refuses the command whatever is allowed.
  if (auto denied = authority.deniedCommands.find(command); denied != authority.deniedCommands.end()) {
    bool applies = std::any_of(denied->second.begin(), denied->second.end(),
                               [&](const ResolvedGrant& grant) { return origin_matches(grant.origin, origin); });
    if (applies) return {};
  }
  std::vector<ResolvedGrant> grants;
  auto allowed = authority.allowedCommands.find(command);
  if (allowed == authority.allowedCommands.end()) return grants;
  auto any_matches = [](const std::vector<GlobPattern>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const GlobPattern& pattern) { return pattern.matches(label); });
  };
  for (const ResolvedGrant& grant : allowed->second) {
    // An empty pattern list matches nothing, so a grant with neither windows nor web views allows
    // no request.
    if (origin_matches(grant.origin, origin) &&
        (any_matches(grant.webviews, webview_label) || any_matches(grant.windows, window_label))) {
      grants.push_back(grant);
    }
  }
  return grants;
}

}  // namespace orvelane
