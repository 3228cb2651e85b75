// The local pages compiled into the program, and the interface through which
// the shell reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvelane {

struct AssetTableEntry {
  std::string_view key;
  std::span<const std::uint8_t> value;  // one complete Brotli stream
};

struct CspHashEntry {
  std::string_view key;
  std::span<const std::string_view> value;
};

template <class Entry>
struct PerfectHashMap {
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const Entry> entries;
  std::uint64_t hashKey = 0;
};

// Refers to constant data compiled into the program: copying it copies
// references only.
struct EmbeddedAssetTable {
  PerfectHashMap<AssetTableEntry> assets;
  std::span<const std::string_view> globalCspHashes;
  PerfectHashMap<CspHashEntry> pageCspHashes;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // Called once when the shell's loop is ready.
  virtual void prepare() = 0;
  // The decoded bytes of the entry whose key equals `key`, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const = 0;
  // Every entry, as stored (still compressed).
  virtual std::vector<AssetTableEntry> list_entries() const = 0;
  // The global hash sources, then the page's own.
  virtual std::vector<std::string_view> page_csp_hashes(std::string_view key) const = 0;
};

}  // namespace orvelane
