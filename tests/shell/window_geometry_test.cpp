#include "shell/core/window_geometry.h"

#include <gtest/gtest.h>

namespace kiosque::geometry {
namespace {

TEST(Geometry, LogicalToPhysical) {
  struct Case {
    double logical, scale;
    std::uint32_t physical;
  };
  const Case cases[] = {
      {1280, 1.5, 1920}, {820, 1.5, 1230}, {380, 1.5, 570}, {600, 1.5, 900},  // 150 %
      {1280, 2, 2560},   {820, 2, 1640},                                     // 200 %
      {1, 1.25, 1},      {3, 1.25, 4},    {2, 1.25, 3},                      // 2.5 and 3.75: halves go up
      {-1, 1, 0},        {1e12, 10, 4294967295u},                            // kept in range
  };
  for (const auto& [logical, scale, physical] : cases) {
    EXPECT_EQ(to_physical(logical, scale), physical) << logical << " x " << scale;
  }
}

TEST(Geometry, CentringCountsTheSideFramesAndOnlyTheTopFrame) {
  // A 1920 x 1040 work area below a 40-pixel panel, frames 8 | 8, 31 above, 8 below.
  Rect work{0, 40, 1920, 1040};
  FrameExtents frame{8, 8, 31, 8};
  EXPECT_EQ(centred_position(work, 1280, 820, frame), (Point{(1920 - 1296) / 2, (1040 - 851) / 2 + 40}));
  // Odd remainders truncate towards zero, also when the window is larger than the area.
  EXPECT_EQ(centred_position(Rect{10, 0, 101, 100}, 100, 100, FrameExtents{}), (Point{10, 0}));
  EXPECT_EQ(centred_position(Rect{0, 0, 100, 100}, 203, 100, FrameExtents{}), (Point{-51, 0}));
}

}  // namespace
}  // namespace kiosque::geometry
