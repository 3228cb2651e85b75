// The window icon as the program reads it from its own resource 32512.
#include "src/context/window_icon.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace orvelane {
namespace {

// The icon's PNG images as the build machine decodes them (red, green, blue,
// alpha), linked in as RCDATA 1 to 6: the one whose size fits.
std::span<const BYTE> expected_pixels(std::uint32_t width, std::uint32_t height) {
  for (WORD id = 1; id <= 6; ++id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (found == nullptr) continue;
    if (SizeofResource(nullptr, found) != std::uint64_t{width} * height * 4) continue;
    return {static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found)};
  }
  return {};
}

TEST(DefaultWindowIcon, ReadsResource32512AtTheSystemsLargeIconSize) {
  const int system_width = GetSystemMetrics(SM_CXICON);
  const int system_height = GetSystemMetrics(SM_CYICON);
  ASSERT_GT(system_width, 0);
  ASSERT_GT(system_height, 0);

  std::optional<DefaultWindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(system_width));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(system_height));
  ASSERT_EQ(icon->rgba.size(), std::size_t{icon->width} * icon->height * 4);

  std::span<const BYTE> expected = expected_pixels(icon->width, icon->height);
  if (expected.empty()) GTEST_SKIP() << "no image of the icon group has the system's size";
  // What makes the comparison tell: pixels whose red and blue differ, and
  // partly transparent ones.
  bool red_is_not_blue = false;
  bool partly_transparent = false;
  for (std::size_t at = 0; at < expected.size(); at += 4) {
    red_is_not_blue |= expected[at] != expected[at + 2];
    partly_transparent |= expected[at + 3] != 0 && expected[at + 3] != 255;
  }
  ASSERT_TRUE(red_is_not_blue);
  ASSERT_TRUE(partly_transparent);

  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t at = 0; at < expected.size(); ++at) {
    if (icon->rgba[at] != expected[at] && differing++ == 0) first = at;
  }
  EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 << ", channel " << first % 4 << ": read "
                           << int{icon->rgba[first]} << ", the PNG has " << int{expected[first]};
}

}  // namespace
}  // namespace orvelane
