/*
 * Checks the Z85 encoder, the invoke keys written in its alphabet, and the page script that
 * carries such a key. The encoder turns every 4 bytes into 5 characters, and the later tests rely
 * on that grouping.
 */
#include "shell/core/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "shell/core/builder.h"

namespace kiosque {
namespace {

TEST(Z85, EncodesTheReferenceExample) {
  // The first four bytes, read with the highest first, are 2253378159; divided by 85^4 that gives
  // 43, the place of "H" in the alphabet.
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
}

TEST(Z85, EdgeValues) {
  // Leading zeros are written out, so a group is 5 characters whatever its value. Three bytes do
  // not fill a group and are refused rather than padded.
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_THROW(z85_encode(std::array<std::uint8_t, 3>{1, 2, 3}), std::invalid_argument);
}

TEST(InvokeKey, TwentyZ85CharactersNewEachTime) {
  // A character's index here is its digit value, which the range check below depends on.
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string key = make_invoke_key().text;
    ASSERT_EQ(key.size(), 20u);
    for (std::size_t at = 0; at < key.size(); ++at) {
      std::size_t digit = alphabet.find(key[at]);
      ASSERT_NE(digit, std::string::npos) << key;
      // 2^32 - 1 < 83 * 85^4: a group never begins with the last two characters.
      if (at % 5 == 0) {
        EXPECT_LT(digit, 83u) << key;
      }
    }
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(RequestScript, WritesTheValuesInAsJsonStrings) {
  // The quote and the backslash could not occur in a real key; they are there to show the
  // escaping. The last check makes sure no placeholder is left unfilled.
  std::string script = prepare_request_script("linux", "plugin:kiosque-channel|fetch", InvokeKey{"ab\"c\\d"});
  EXPECT_NE(script.find("const osName = \"linux\";"), std::string::npos);
  EXPECT_NE(script.find("const fetchChannelDataCommand = \"plugin:kiosque-channel|fetch\";"), std::string::npos);
  EXPECT_NE(script.find("const invokeKey = \"ab\\\"c\\\\d\";"), std::string::npos);
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
}

}  // namespace
}  // namespace kiosque
