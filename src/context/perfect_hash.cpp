/*
 * Hashes a key to 128 bits and cuts the result into the three 32-bit numbers that entry_position
 * combines. The state is seeded from the key pair, absorbs the message in eight-byte words and is
 * then finished twice, once for each output half. A change to a constant, a rotation or the order
 * of steps moves keys away from the places a generated table gave them.
 */
#include "perfect_hash.h"

#include <bit>

namespace orvelane {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // One compression round per message word (the "1" of SipHash-1-3).
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }

  // Three finalisation rounds (the "3").
  std::uint64_t finish_half() {
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// Up to eight bytes, little-endian.
std::uint64_t load_le64(std::span<const std::uint8_t> bytes) {
  std::uint64_t word = 0;
  // Takes at most eight bytes, as a ninth would shift by 64. Bytes 01 02 give 0x0201, no bytes
  // give 0.
  for (std::size_t i = 0; i < bytes.size(); ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return word;
}

}  // namespace

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                 k1 ^ 0x7465646279746573ULL};
  state.v1 ^= 0xee;  // the 128-bit form

  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) state.absorb(load_le64(message.subspan(offset, 8)));
  // The last word carries the length's low byte above the remaining bytes.
  std::uint64_t last = load_le64(message.subspan(whole)) |
                       (static_cast<std::uint64_t>(message.size() & 0xff) << 56);
  // At most seven bytes remain, so the length's byte overlaps none; an empty message still absorbs
  // this word.
  state.absorb(last);

  state.v2 ^= 0xee;
  SipHash128 out;
  out.h1 = state.finish_half();
  // The second half continues from the state that the first one left.
  state.v1 ^= 0xdd;
  out.h2 = state.finish_half();
  return out;
}

KeyHashes key_hashes(std::string_view key, std::uint64_t hashKey) {
  SipHash128 hash = siphash13_128(
      0, hashKey, std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
  return KeyHashes{static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
                   static_cast<std::uint32_t>(hash.h2)};
}

}  // namespace orvelane
