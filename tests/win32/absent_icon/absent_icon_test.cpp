// Built into two programs: one whose icon group 32512 is monochrome and one
// without group 32512. Neither gets a window icon, and the loader returns.
#include "src/context/window_icon.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace orvelane {
namespace {

#if defined(ORVELANE_MONOCHROME_ICON)

TEST(DefaultWindowIcon, AbsentWhenGroup32512IsMonochrome) {
  // What the program file holds: group 32512 loads, as an icon with a mask
  // and no colour bitmap.
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_EQ(info.hbmColor, nullptr);
  EXPECT_NE(info.hbmMask, nullptr);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);

  EXPECT_FALSE(load_default_window_icon().has_value());
}

#else

TEST(DefaultWindowIcon, AbsentWithoutGroup32512) {
  // What the program file holds: the icon images, under another group.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(32512), RT_GROUP_ICON), nullptr);
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);

  EXPECT_FALSE(load_default_window_icon().has_value());
}

#endif

}  // namespace
}  // namespace orvelane
