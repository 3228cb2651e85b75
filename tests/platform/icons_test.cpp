// The stand-in's icon calls, where they must behave as Windows does for the
// program's code to be tested truly, and the icon group that the build links.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32/icon_format.h"
#include "win32/resources.h"
#include "win32/testing.h"
#include "win32/testing_icons.h"

namespace {

using Bytes = std::vector<BYTE>;

// Reads the whole file as raw bytes; binary mode keeps them exact for the comparisons below. A
// file that can't be opened fails the test by name but does not stop it: the result is then empty,
// and the caller's own checks go on with that.
Bytes icon_file(const std::string& name) {
  std::ifstream in(std::string(ORVELANE_ICONS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts four bytes together with the lowest first, so 0x16, 0x01, 0, 0 gives 278. Each byte is
// widened before its shift, since a byte of 128 or more shifted by 24 would not fit a signed int.
// The caller makes sure that at + 3 lies inside the data.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24;
}

// The order counts: the image at index i must have resource id i + 1 and must be entry i of the
// .ico directory.
constexpr std::uint32_t kGroupSides[] = {16, 24, 32, 48, 64, 256};

TEST(IconGroup, TheProgramLinksGroup32512InLanguage1033WithSixImagesInOrderOfSize) {
  const win32::ResourceTable& table = win32::own_module_resources;
  const win32::Resource* group = nullptr;
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.entries[i].type == win32::kIconGroupResource) group = &table.entries[i];
  }
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->id, 32512);
  EXPECT_EQ(group->language, 1033);
  auto entries = win32::format::read_icon_group_directory({group->data, group->size});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 6u);
  // The directory has a 6-byte header and 14 bytes for each entry, so byte 76 is the first of the
  // sixth entry, its width. One byte cannot hold 256.
  EXPECT_EQ(group->data[6 + 5 * 14], 0) << "256 is written as 0 in the directory";
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(kGroupSides[i]);
    const auto& entry = (*entries)[i];
    EXPECT_EQ(entry.id, i + 1);
    EXPECT_EQ(entry.width, kGroupSides[i]);
    EXPECT_EQ(entry.height, kGroupSides[i]);
    EXPECT_EQ(entry.bitCount, 32);
    const std::string side = std::to_string(kGroupSides[i]);
    const Bytes png = icon_file(side + "x" + side + ".png");
    // The directory only names its images by id; the pixels are resources of their own. Starting
    // from null for each entry makes a missing image fail here, instead of passing with the one
    // found before.
    const win32::Resource* image = nullptr;
    for (std::size_t r = 0; r < table.count; ++r) {
      if (table.entries[r].type == win32::kIconResource && table.entries[r].id == entry.id) image = &table.entries[r];
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->language, 1033);
    EXPECT_EQ(Bytes(image->data, image->data + image->size), png);
    EXPECT_EQ(entry.bytes, png.size());
  }
}

TEST(IconFiles, ArePngImagesOfTheirSizesAndTheIcoHoldsTheSixAsTheyAre) {
  struct File {
    const char* name;
    std::uint32_t side;
  };
  // The "@2x" file is named for 128 units at double density, hence 256 pixels a side.
  for (File f : {File{"32x32.png", 32}, File{"128x128.png", 128}, File{"128x128@2x.png", 256}}) {
    SCOPED_TRACE(f.name);
    auto info = win32::format::describe_icon_image(icon_file(f.name));
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->png);
    EXPECT_EQ(info->width, f.side);
    EXPECT_EQ(info->height, f.side);
  }
  const Bytes ico = icon_file("icon.ico");
  // Stops the test before the indexing below can run past the end: header and six entries take 102
  // bytes, and the last read, at 86 + 12, ends at byte 101.
  ASSERT_GE(ico.size(), 6u + 6 * 16);
  // Three little-endian words: 0, then 1 for an icon file, then the count of 6.
  EXPECT_EQ((Bytes{ico.begin(), ico.begin() + 6}), (Bytes{0, 0, 1, 0, 6, 0}));
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(kGroupSides[i]);
    const std::size_t entry = 6 + i * 16;
    const BYTE side = kGroupSides[i] == 256 ? 0 : static_cast<BYTE>(kGroupSides[i]);
    EXPECT_EQ(ico[entry], side);
    EXPECT_EQ(ico[entry + 1], side);
    // In an .ico entry of 16 bytes, the image's size is at byte 8 and its place in the file at
    // byte 12.
    const std::uint32_t size = le32(ico, entry + 8), offset = le32(ico, entry + 12);
    // The sum is made in size_t, so that two large 32-bit values do not wrap round and pass. It
    // must hold before the iterators below are formed.
    ASSERT_LE(std::size_t{offset} + size, ico.size());
    const std::string name = std::to_string(kGroupSides[i]) + "x" + std::to_string(kGroupSides[i]) + ".png";
    EXPECT_EQ(Bytes(ico.begin() + offset, ico.begin() + offset + size), icon_file(name));
  }
}

class StandInIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::testing::reset();
    win32::testing::reset_icons();
  }
  void TearDown() override {
    EXPECT_EQ(win32::testing::live_objects(), 0u);
    win32::testing::reset_icons();
  }
  // A null module name means the program itself. The icon is loaded without LR_SHARED, so it
  // belongs to the caller, who destroys it.
  HICON load(int cx, int cy) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
  }
  // Reads a bitmap as 32-bit rows; a positive height gives them bottom up.
  static int read(HBITMAP bitmap, LONG width, LONG height, Bytes& out) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Four bytes a pixel leave no padding between rows: 32 by -64 needs 32 * 64 * 4 = 8192 bytes.
    // The sign of the height only tells the row order, so it is dropped here and in the line
    // count.
    out.assign(static_cast<std::size_t>(width) * (height < 0 ? -height : height) * 4, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height < 0 ? -height : height), out.data(), &info,
                          DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines;
  }
};

// A square image of one colour, told apart by its blue byte.
Bytes plain_image(std::uint32_t side, BYTE blue) {
  // Filling with 255 makes green, red and alpha full, hence an opaque image; the loop then
  // replaces the first byte of each pixel, the blue one.
  Bytes bgra(std::size_t{side} * side * 4, 255);
  for (std::size_t i = 0; i < bgra.size(); i += 4) bgra[i] = blue;
  return win32::testing::colour_icon_image(side, side, bgra, Bytes(std::size_t{side} * side, 0));
}

TEST_F(StandInIcons, AnIconIsMadeExactlyTheAskedSizeFromTheNearestImage) {
  win32::testing::ModuleResources resources;
  // Each image's blue byte equals its side, so the first byte of a result tells which image it
  // came from.
  resources.add_icon_group(32512, {plain_image(16, 16), plain_image(24, 24), plain_image(32, 32)});
  win32::testing::use_module_resources(resources.table());
  struct Case {
    int cx, cy;
    BYTE from;
  };
  // On a tie the larger image is scaled down.
  for (Case c : {Case{16, 16, 16}, Case{20, 20, 24}, Case{30, 18, 24}, Case{40, 40, 32}, Case{8, 8, 16}}) {
    // A request for 20 is 4 away from both 16 and 24, and takes 24. For 30 x 18, the differences
    // in width and height add up to 12 for the 24 image but 16 for the other two. Requests outside
    // the range, 8 and 40, take the smallest and the largest.
    SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
    HICON icon = load(c.cx, c.cy);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    Bytes pixels;
    EXPECT_EQ(read(info.hbmColor, c.cx, -c.cy, pixels), c.cy);
    EXPECT_EQ(pixels[0], c.from);
    EXPECT_EQ(pixels[3], 255);
    Bytes mask;
    // With a colour bitmap present, the mask is only as high as the icon.
    EXPECT_EQ(read(info.hbmMask, c.cx, -c.cy, mask), c.cy);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST_F(StandInIcons, AMonochromeIconHasNoColourBitmapAndAMaskOfTwiceItsHeight) {
  win32::testing::ModuleResources resources;
  resources.add_icon_group(32512, {win32::testing::monochrome_icon_image(32, 32)});
  win32::testing::use_module_resources(resources.table());
  HICON icon = load(32, 32);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ(info.hbmColor, nullptr);
  Bytes mask;
  // Without a colour bitmap the mask holds two images, one above the other: 32 rows of AND mask,
  // then 32 of XOR mask.
  EXPECT_EQ(read(info.hbmMask, 32, -64, mask), 64);
  EXPECT_EQ(read(info.hbmMask, 32, -32, mask), 0) << "only whole bitmaps are read";
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

TEST_F(StandInIcons, APositiveHeightGivesTheRowsFromTheBottomUp) {
  win32::testing::ModuleResources resources;
  // One pixel wide and two high: blue is 1 in the top row and 2 in the bottom one, so swapped rows
  // show at once.
  resources.add_icon_group(32512, {win32::testing::colour_icon_image(1, 2, Bytes{1, 0, 0, 255, 2, 0, 0, 255},
                                                                     Bytes{0, 0})});
  win32::testing::use_module_resources(resources.table());
  HICON icon = load(1, 2);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  Bytes rows;
  ASSERT_EQ(read(info.hbmColor, 1, -2, rows), 2);
  EXPECT_EQ(rows, (Bytes{1, 0, 0, 255, 2, 0, 0, 255}));
  ASSERT_EQ(read(info.hbmColor, 1, 2, rows), 2);
  EXPECT_EQ(rows, (Bytes{2, 0, 0, 255, 1, 0, 0, 255}));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

TEST_F(StandInIcons, AMissingGroupIsNotFound) {
  // The error tells how far the search came: an empty table lacks the resource type itself, while
  // the second table has a group, only not under 32512.
  win32::testing::ModuleResources none;
  win32::testing::use_module_resources(none.table());
  EXPECT_EQ(load(32, 32), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

  win32::testing::ModuleResources other;
  other.add_icon_group(1, {plain_image(16, 16)});
  win32::testing::use_module_resources(other.table());
  EXPECT_EQ(load(32, 32), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(StandInIcons, EachObjectIsReleasedOnceAndOnlyByItsOwnCall) {
  HICON icon = load(32, 32);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  // The icon and the two bitmaps that GetIconInfo made.
  EXPECT_EQ(win32::testing::live_objects(), 3u);
  EXPECT_FALSE(DeleteObject(icon));
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(info.hbmColor)));
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_FALSE(DeleteObject(info.hbmColor));
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  // Only the calls that succeeded are listed, in their order; the four refused ones leave no
  // trace.
  EXPECT_EQ(win32::testing::releases(), (std::vector<std::string>{"colour bitmap", "mask bitmap", "icon"}));
}

}  // namespace
