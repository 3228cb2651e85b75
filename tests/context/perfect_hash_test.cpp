#include "src/context/perfect_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvelane {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> counting(std::size_t length, std::size_t modulus) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < length; ++i) out.push_back(static_cast<std::uint8_t>(i % modulus));
  return out;
}

struct Vector {
  std::uint64_t k0, k1;
  std::vector<std::uint8_t> message;
  std::uint64_t h1, h2;
};

// Computed with OpenSSL 3 (`openssl mac -macopt hexkey:<k0 LE><k1 LE> -macopt c-rounds:1
// -macopt d-rounds:3 -macopt size:16 SIPHASH`); h1 and h2 are the two
// little-endian halves of its 16 output bytes. The lengths cover an empty
// message, partial and whole 8-byte words, and a length above 255.
TEST(SipHash13, MatchesAnIndependentImplementation) {
  const std::vector<Vector> vectors = {
      {0, 0, {}, 0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL},
      {0, 0, bytes("/index.html"), 0xecabb3e71ab20ea2ULL, 0x79047665bb50211aULL},
      {0, 0xf5b7cf4772f850e1ULL, bytes("/index.html"), 0xb0d0fa6d93c50ac5ULL, 0x661fec5c5a20f0ddULL},
      {0, 0x0123456789abcdefULL, bytes("a"), 0x37f6e7e89a52c9a4ULL, 0x1067d8ecad4a51a7ULL},
      {0, 0x0123456789abcdefULL, bytes("abcdefg"), 0x3128bd6ad53e0ea4ULL, 0xb7bc2e0e192eb54bULL},
      {0, 0x0123456789abcdefULL, bytes("abcdefgh"), 0x9b5285995ec30d4cULL, 0x43189a76c3d950beULL},
      {0, 0x0123456789abcdefULL, bytes("abcdefghijklmno"), 0x076f45f4e6372ecdULL, 0xde3ae3e1982f240eULL},
      {0, 0x0123456789abcdefULL, counting(16, 256), 0x10c3d2cad569bc92ULL, 0x70b6169319532fa6ULL},
      {0, 0x0123456789abcdefULL, bytes("/notes/caf\u00e9.txt"), 0x890aa5677ae46ce2ULL, 0x858342906b20acc5ULL},
      {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, counting(64, 256), 0x36a54a4bf2de5312ULL,
       0xc2666aba59a7c84eULL},
      {0xffffffffffffffffULL, 0x8000000000000001ULL, counting(300, 251), 0x660c7003fb46ed09ULL,
       0xb4b5f05dae7473e9ULL},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(testing::Message() << "k1 " << std::hex << v.k1 << ", " << std::dec << v.message.size() << " bytes");
    EXPECT_EQ(siphash13_128(v.k0, v.k1, v.message), (SipHash128{v.h1, v.h2}));
  }
}

TEST(KeyHashes, SplitTheHashOfTheKeyUnderZeroAndTheHashKey) {
  // h1 = 0xb0d0fa6d93c50ac5, h2 = 0x661fec5c5a20f0dd (see above).
  KeyHashes hashes = key_hashes("/index.html", 0xf5b7cf4772f850e1ULL);
  EXPECT_EQ(hashes.g, 0xb0d0fa6dU);
  EXPECT_EQ(hashes.f1, 0x93c50ac5U);
  EXPECT_EQ(hashes.f2, 0x5a20f0ddU);
}

TEST(EntryPosition, WrapsAt32BitsBeforeTakingTheRemainder) {
  KeyHashes hashes{0, 0x80000001U, 0xfffffff0U};
  // 0xfffffff0 + 3 * 0x80000001 + 0x20 is 0x2_8000_0013; only 0x8000_0013 is kept.
  EXPECT_EQ(entry_position(hashes, 3, 0x20, 1000), 0x80000013ULL % 1000);
  EXPECT_EQ(entry_position(hashes, 0, 0, 7), 0xfffffff0ULL % 7);
}

}  // namespace
}  // namespace orvelane
