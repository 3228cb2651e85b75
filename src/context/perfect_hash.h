// The hashing behind the embedded asset table's perfect-hash maps. The
// build-time generator places keys with these same functions, so the table it
// writes and the look-up agree by construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvelane {

struct SipHash128 {
  std::uint64_t h1 = 0;  // the first output half
  std::uint64_t h2 = 0;  // the second output half
  bool operator==(const SipHash128&) const = default;
};

// SipHash-1-3 with 128-bit output under the key (k0, k1).
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message);

// What a key contributes to its place in a map.
struct KeyHashes {
  std::uint32_t g = 0;   // chooses the displacement pair
  std::uint32_t f1 = 0;  // scaled by d1
  std::uint32_t f2 = 0;  // offset
};

// The key's UTF-8 bytes hashed under (0, hashKey).
KeyHashes key_hashes(std::string_view key, std::uint64_t hashKey);

// The entry position of a key with displacement pair (d1, d2) in a map of
// `entry_count` entries (not zero). The sum and product wrap at 32 bits.
inline std::size_t entry_position(const KeyHashes& hashes, std::uint32_t d1, std::uint32_t d2,
                                  std::size_t entry_count) {
  std::uint32_t mixed = hashes.f2 + d1 * hashes.f1 + d2;
  return static_cast<std::size_t>(mixed) % entry_count;
}

}  // namespace orvelane
