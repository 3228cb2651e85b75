// The byte forms of icon resources, as .ico files and resource scripts store
// them: an icon image is a PNG file or a DIB (a BITMAPINFOHEADER of twice the
// icon's height, its palette, the colour rows and the AND mask rows, all from
// the bottom up); an icon group is a directory of its images. Shared by the
// stand-in, the build's icon-group generator and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "win32/types.h"

namespace win32::format {

struct IconImageInfo {
  std::uint32_t width;
  std::uint32_t height;
  WORD bitCount;
  bool png;
};

// What an icon image's own header says; nothing when it is neither a PNG with
// a valid header nor a DIB that we can read.
std::optional<IconImageInfo> describe_icon_image(std::span<const BYTE> image);

struct IconGroupEntry {
  std::uint32_t width;   // 1 to 256
  std::uint32_t height;  // 1 to 256
  WORD bitCount;
  std::uint32_t bytes;
  WORD id;
};

// The group directory for `images`, numbered from `first_id` on; nothing when
// an image cannot be described or is larger than 256 pixels.
std::optional<std::vector<BYTE>> icon_group_directory(std::span<const std::span<const BYTE>> images, WORD first_id);

// Little-endian numbers, as every field of these forms is stored.
void append_16(std::vector<BYTE>& out, unsigned value);
void append_32(std::vector<BYTE>& out, std::uint32_t value);

// The entries of a group directory; nothing when it is malformed.
std::optional<std::vector<IconGroupEntry>> read_icon_group_directory(std::span<const BYTE> directory);

}  // namespace win32::format
