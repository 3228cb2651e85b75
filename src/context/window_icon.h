// The window icon read from the program's own icon resource.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orvelane {

struct DefaultWindowIcon {
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel: red, green, blue, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The icon at the system's large-icon size; nothing on any failure, which is
// neither reported nor logged: the window then simply has no icon of its own.
std::optional<DefaultWindowIcon> load_default_window_icon();

}  // namespace orvelane
