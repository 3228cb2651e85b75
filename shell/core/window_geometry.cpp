/*
 * Converts logical lengths to physical pixels and centres a framed window within a work area,
 * using arithmetic that stays in range until the final narrowing.
 */
#include "window_geometry.h"

#include <cmath>
#include <limits>

namespace kiosque::geometry {

std::uint32_t to_physical(double logical, double scale) {
  double value = std::round(logical * scale);  // halves away from zero
  // Written as a negation so that NaN also gives 0; converting it to an integer would be
  // undefined.
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

Point centred_position(const Rect& work_area, std::int32_t client_width, std::int32_t client_height,
                       const FrameExtents& frame) {
  // Widened to 64 bits so the sums cannot overflow. For example, an 800 client with 1-pixel sides
  // in a 1920 area at x 0 gives (1920 - 802) / 2 = 559.
  std::int64_t outer_width = std::int64_t{client_width} + frame.left + frame.right;
  std::int64_t outer_height = std::int64_t{client_height} + frame.top;
  std::int64_t x = (std::int64_t{work_area.width} - outer_width) / 2 + work_area.x;
  std::int64_t y = (std::int64_t{work_area.height} - outer_height) / 2 + work_area.y;
  return Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

}  // namespace kiosque::geometry
