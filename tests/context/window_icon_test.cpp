#include "src/context/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/context/application_context.h"
#include "src/context/bitmap_pixels.h"
#include "win32/testing.h"
#include "win32/testing_icons.h"

namespace orvelane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Releases = std::vector<std::string>;

// The pixels of one of the icon's PNG files, red, green, blue, alpha.
Bytes png_pixels(const std::string& name, std::uint32_t side) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file((std::string(ORVELANE_ICONS_DIR) + "/" + name).c_str(), &error);
  EXPECT_NE(pixbuf, nullptr) << (error ? error->message : "");
  // ASSERT cannot be used in a function that returns a value, so a missing file is recorded as a
  // failure and gives an empty result, which no real icon's pixels will match.
  if (pixbuf == nullptr) return {};
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  Bytes rgba;
  for (std::uint32_t y = 0; y < side; ++y) {
    // Rows may be padded, so each start is found through the row stride and just side * 4 bytes
    // are copied: 128 for a side of 32. The side must not exceed the image's own width and height.
    const guchar* row = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
    rgba.insert(rgba.end(), row, row + side * 4);
  }
  g_object_unref(pixbuf);
  return rgba;
}

class WindowIcon : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    // Counted before the reset, so that the number is what the test itself left behind. A leak
    // therefore fails the test that caused it.
    EXPECT_EQ(win32::testing::live_objects(), 0u) << "an icon, bitmap or device context was left alive";
    reset();
  }
  static void reset() {
    win32::testing::reset();
    win32::testing::reset_icons();
  }

  // Makes the program's module hold only group 32512 of one image.
  void use_group(std::vector<BYTE> image) {
    // The group has to be added before table() is called and handed over as the module's
    // resources.
    resources_.add_icon_group(32512, {std::move(image)});
    win32::testing::use_module_resources(resources_.table());
  }

  win32::testing::ModuleResources resources_;
};

constexpr const char* kDc = "device context";
constexpr const char* kColour = "colour bitmap";
constexpr const char* kMask = "mask bitmap";
constexpr const char* kIcon = "icon";

TEST_F(WindowIcon, ReadsTheProgramsIconAtTheSystemSizeWithItsOwnAlpha) {
  std::optional<DefaultWindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  EXPECT_EQ(icon->rgba, png_pixels("32x32.png", 32));
  // The pixels carry alpha, so the mask was never read; released colour
  // bitmap first, then mask, then icon.
  EXPECT_EQ(win32::testing::releases(), (Releases{kDc, kColour, kMask, kIcon}));
}

TEST_F(WindowIcon, FortyEightPixelsAreStoredInNineThousandTwoHundredSixteenBytes) {
  win32::testing::set_icon_metrics(48, 48);
  std::optional<DefaultWindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 48u);
  EXPECT_EQ(icon->height, 48u);
  // 48 * 48 pixels of 4 bytes each.
  EXPECT_EQ(icon->rgba.size(), 9216u);
  EXPECT_EQ(icon->rgba, png_pixels("48x48.png", 48));
}

TEST_F(WindowIcon, EachSideThatTheSystemGivesAsZeroOrLessIsThirtyTwo) {
  struct Case {
    int cx, cy;
    std::uint32_t width, height;
  };
  // The fallback works on each side alone: 0 x 48 gives 32 x 48, not 32 x 32. Positive sizes such
  // as 24 or 40 are kept as they are.
  for (Case c : {Case{0, 0, 32, 32}, Case{-1, -48, 32, 32}, Case{0, 48, 32, 48}, Case{48, -3, 48, 32},
                 Case{24, 24, 24, 24}, Case{40, 40, 40, 40}}) {
    SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
    win32::testing::set_icon_metrics(c.cx, c.cy);
    std::optional<DefaultWindowIcon> icon = load_default_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, c.width);
    EXPECT_EQ(icon->height, c.height);
    // The braces widen the first factor, so the whole product is computed as std::size_t.
    EXPECT_EQ(icon->rgba.size(), std::size_t{c.width} * c.height * 4);
  }
}

TEST_F(WindowIcon, BlueAndRedAreSwappedAndOwnAlphaIsKeptWithoutReadingTheMask) {
  win32::testing::set_icon_metrics(2, 1);
  // Read as blue, green, red, alpha. The mask says the opposite of each
  // pixel's alpha, so reading it would show.
  use_group(win32::testing::colour_icon_image(2, 1, Bytes{10, 20, 30, 255, 1, 2, 3, 0}, Bytes{1, 0}));
  std::optional<DefaultWindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  // The first pixel's 10, 20, 30 comes out as 30, 20, 10. Its alpha of 255 is enough to make the
  // icon one with alpha, so the second pixel keeps its own 0 and stays transparent.
  EXPECT_EQ(icon->rgba, (Bytes{30, 20, 10, 255, 3, 2, 1, 0}));
  // A single device context stands for a single bitmap read; a read of the mask would add a second
  // one.
  EXPECT_EQ(win32::testing::releases(), (Releases{kDc, kColour, kMask, kIcon}));
}

TEST_F(WindowIcon, AnIconWithoutAlphaTakesItFromTheMaskBlackOpaqueWhiteTransparent) {
  win32::testing::set_icon_metrics(2, 2);
  // All four alpha bytes are 0, which sends the loader to the mask. Mask values 0, 1, 1, 0 become
  // alpha 255, 0, 0, 255.
  use_group(win32::testing::colour_icon_image(2, 2, Bytes{10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 1, 2, 3, 0},
                                              Bytes{0, 1, 1, 0}));
  std::optional<DefaultWindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->rgba, (Bytes{30, 20, 10, 255, 60, 50, 40, 0, 90, 80, 70, 0, 3, 2, 1, 255}));
  EXPECT_EQ(win32::testing::releases(), (Releases{kDc, kDc, kColour, kMask, kIcon}));
}

TEST_F(WindowIcon, EveryFailureLeavesNoIconNoMessageAndNothingAlive) {
  // An icon whose alpha bytes are all 0, so that the loader gets as far as reading the mask; the
  // two mask failures below need this.
  const auto alpha_less = [this] {
    win32::testing::set_icon_metrics(2, 2);
    use_group(win32::testing::colour_icon_image(2, 2, Bytes(16, 0), Bytes{0, 1, 1, 0}));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Releases released;
  };
  // The release list shows how far the loader got. Nothing is released before the icon exists, and
  // each handle gained after that appears once. A monochrome icon has no colour bitmap, so just
  // the mask and the icon are listed.
  const Case cases[] = {
      {"no module handle", [] { win32::testing::fail("GetModuleHandleW", ERROR_MOD_NOT_FOUND); }, {}},
      {"LoadImageW fails", [] { win32::testing::fail("LoadImageW", ERROR_NOT_ENOUGH_MEMORY); }, {}},
      {"no group 32512",
       [this] {
         // The module does hold an icon group, but under another number, so the loader must not
         // fall back to whichever group it finds.
         resources_.add_icon_group(1, {win32::testing::monochrome_icon_image(32, 32)});
         win32::testing::use_module_resources(resources_.table());
       },
       {}},
      {"GetIconInfo fails", [] { win32::testing::fail("GetIconInfo", ERROR_NOT_ENOUGH_MEMORY); }, {kIcon}},
      {"monochrome icon", [this] { use_group(win32::testing::monochrome_icon_image(32, 32)); }, {kMask, kIcon}},
      {"no device context",
       [] { win32::testing::fail("CreateCompatibleDC", ERROR_NOT_ENOUGH_MEMORY); },
       {kColour, kMask, kIcon}},
      {"colour read fails",
       [] { win32::testing::fail("GetDIBits", ERROR_INVALID_PARAMETER); },
       {kDc, kColour, kMask, kIcon}},
      {"colour read short",
       [] { win32::testing::copy_fewer_lines(31, ERROR_SUCCESS); },
       {kDc, kColour, kMask, kIcon}},
      {"mask read short",
       [&] {
         alpha_less();
         // The last argument lets the colour read through first, as the two device contexts in the
         // expected list show. The mask read then copies 1 of its 2 lines.
         win32::testing::copy_fewer_lines(1, ERROR_SUCCESS, 1);
       },
       {kDc, kDc, kColour, kMask, kIcon}},
      {"mask read fails",
       [&] {
         alpha_less();
         win32::testing::copy_fewer_lines(0, ERROR_INVALID_PARAMETER, 1);
       },
       {kDc, kDc, kColour, kMask, kIcon}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so the injected failures, metrics and icon groups of the
    // case before must go before arrange() runs.
    reset();
    resources_ = {};
    c.arrange();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    std::optional<DefaultWindowIcon> icon = load_default_window_icon();
    // Reading a capture also ends it. Both must be read in each pass, as GoogleTest allows one
    // capture per stream at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(icon.has_value());
    EXPECT_EQ(win32::testing::live_objects(), 0u);
    EXPECT_EQ(win32::testing::releases(), c.released);
  }
}

// The colour bitmap of the program's icon at 32 x 32, for reading it directly.
class BitmapPixels : public WindowIcon {
 protected:
  // The base reset comes first, so that the icon loaded here is created on clean state. A failed
  // assertion in SetUp skips the test body, but TearDown still runs, which is why both members
  // start out null.
  void SetUp() override {
    WindowIcon::SetUp();
    HMODULE module = GetModuleHandleW(nullptr);
    icon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    ASSERT_NE(icon_, nullptr);
    ASSERT_TRUE(GetIconInfo(icon_, &info_));
  }
  void TearDown() override {
    // GetIconInfo creates two bitmaps that the caller owns. They and the icon must go before the
    // base TearDown, which expects no live objects.
    DeleteObject(info_.hbmColor);
    DeleteObject(info_.hbmMask);
    DestroyIcon(icon_);
    WindowIcon::TearDown();  // the device contexts must be gone too
  }
  HICON icon_ = nullptr;
  ICONINFO info_{};
};

TEST_F(BitmapPixels, ReadsBlueGreenRedAlphaTopRowFirst) {
  auto read = read_bitmap_pixels(info_.hbmColor, 32, 32);
  ASSERT_TRUE(std::holds_alternative<Bytes>(read));
  Bytes expected = png_pixels("32x32.png", 32);
  // The PNG gives red first and the bitmap blue first, so red and blue are exchanged in the
  // expected pixels.
  for (std::size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
  EXPECT_EQ(std::get<Bytes>(read), expected);
}

TEST_F(BitmapPixels, AShortReadIsTheRecordedErrorElseOursWithTheCounts) {
  struct Case {
    UINT lines;
    DWORD last_error;
    HRESULT code;
    std::optional<std::string> message;
  };
  // With no last error the code is E_FAIL and the message gives the counts. Otherwise the low 16
  // bits of the error go into 0x80070000 and there is no message: 8 gives 0x80070008, and 0x12345
  // loses its leading 1 and gives 0x80072345.
  const Case cases[] = {
      {31, ERROR_SUCCESS, E_FAIL, "GetDIBits copied 31 of 32 scan lines"},
      {0, ERROR_SUCCESS, E_FAIL, "GetDIBits copied 0 of 32 scan lines"},
      {31, ERROR_NOT_ENOUGH_MEMORY, static_cast<HRESULT>(0x80070008u), std::nullopt},
      {0, 0x12345u, static_cast<HRESULT>(0x80072345u), std::nullopt},
      // A last error that already is an HRESULT stays as it is.
      {5, 0x8007000Eu, static_cast<HRESULT>(0x8007000Eu), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, last error " + std::to_string(c.last_error));
    win32::testing::copy_fewer_lines(c.lines, c.last_error);
    auto read = read_bitmap_pixels(info_.hbmColor, 32, 32);
    const Win32Error* error = std::get_if<Win32Error>(&read);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST_F(WindowIcon, TheContextCarriesTheIconOrGoesOnWithout) {
  ApplicationContext with = build_application_context(EmbeddedAssetTable{});
  ASSERT_TRUE(with.defaultWindowIcon.has_value());
  EXPECT_EQ(with.defaultWindowIcon->width, 32u);
  // 32 * 32 * 4 bytes.
  EXPECT_EQ(with.defaultWindowIcon->rgba.size(), 4096u);

  // A module with no resources at all. The context must still be built whole, with the icon left
  // empty, as the product name below shows.
  win32::testing::ModuleResources none;
  win32::testing::use_module_resources(none.table());
  ApplicationContext without = build_application_context(EmbeddedAssetTable{});
  EXPECT_FALSE(without.defaultWindowIcon.has_value());
  EXPECT_EQ(without.configuration.productName, "ORVELANE");
}

}  // namespace
}  // namespace orvelane
