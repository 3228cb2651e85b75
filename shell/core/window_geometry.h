// Logical and physical pixels, and where a centred window goes.
#pragma once

#include <cstdint>

namespace kiosque::geometry {

// physical = logical x scale, to the nearest whole number (halves away from
// zero), kept within the unsigned 32-bit range.
std::uint32_t to_physical(double logical, double scale);

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct FrameExtents {
  std::int32_t left = 0;
  std::int32_t right = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// The outer position, in physical pixels, of a window whose client area is
// client_width x client_height, centred in the work area: the frame beside the
// client area counts on both sides, only the frame above it counts vertically.
// Each halving truncates towards zero.
Point centred_position(const Rect& work_area, std::int32_t client_width, std::int32_t client_height,
                       const FrameExtents& frame);

}  // namespace kiosque::geometry
