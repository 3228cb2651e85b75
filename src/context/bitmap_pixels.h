// Reading a bitmap's pixels back from Windows, for the window icon.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvelane {

// A failed Windows call: its HRESULT and, where it helps, a text of our own.
struct Win32Error {
  HRESULT code;
  std::optional<std::string> message;
};

// The bitmap's pixels at width x height: 4 bytes a pixel in blue, green, red,
// alpha order, top row first.
std::variant<std::vector<std::uint8_t>, Win32Error> read_bitmap_pixels(HBITMAP bitmap, std::uint32_t width,
                                                                        std::uint32_t height);

}  // namespace orvelane
