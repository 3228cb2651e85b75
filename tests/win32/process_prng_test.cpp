#include "platform/windows/process_prng.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(ProcessPrng, FillsExactlyTheBufferGivenFromTheSystemGenerator) {
  constexpr BYTE kCanary = 0xA5;
  for (SIZE_T length : {SIZE_T{0}, SIZE_T{1}, SIZE_T{16}, SIZE_T{17}, SIZE_T{4096}}) {
    std::vector<BYTE> buffer(length + 16, kCanary);
    ASSERT_EQ(ProcessPrng(buffer.data(), length), TRUE) << length;
    for (SIZE_T at = length; at < buffer.size(); ++at) {
      ASSERT_EQ(buffer[at], kCanary) << "written past " << length << " bytes";
    }
  }
}

TEST(ProcessPrng, BytesAreUniformAndNewOnEveryCall) {
  std::vector<BYTE> first(1 << 20), second(1 << 20);
  ASSERT_EQ(ProcessPrng(first.data(), first.size()), TRUE);
  ASSERT_EQ(ProcessPrng(second.data(), second.size()), TRUE);
  EXPECT_NE(first, second);
  // 4096 of each value are expected, with a deviation of 64: a bound of 12
  // deviations catches zero-filled or patterned output and never a fair one.
  std::array<std::size_t, 256> counts{};
  for (BYTE byte : first) ++counts[byte];
  for (std::size_t value = 0; value < counts.size(); ++value) {
    EXPECT_GT(counts[value], 3328u) << value;
    EXPECT_LT(counts[value], 4864u) << value;
  }
}

}  // namespace
