/*
 * Reads and writes the two binary layouts behind an icon resource: the header of a single image
 * and the directory that lists a group's images. Building a directory measures the images through
 * describe_icon_image and fails as a whole if one of them cannot be read. Reading goes the other
 * way and checks the length before it touches an entry. Numbers are little-endian, except inside a
 * PNG, where they are big-endian.
 */
#include "win32/icon_format.h"

#include <cstring>

namespace win32::format {
namespace {

constexpr BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 14;

std::uint32_t big_endian_32(const BYTE* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t little_endian_32(const BYTE* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
WORD little_endian_16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

void append_16(std::vector<BYTE>& out, unsigned value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void append_32(std::vector<BYTE>& out, std::uint32_t value) {
  append_16(out, value & 0xFFFF);
  append_16(out, value >> 16);
}

std::optional<IconImageInfo> describe_icon_image(std::span<const BYTE> image) {
  // 33 bytes hold the signature (8) and a whole IHDR chunk: length 4, type 4, data 13, checksum 4.
  // So the type sits at 12, the width at 16 and the height at 20.
  if (image.size() >= 33 && std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0) {
    // The first chunk is IHDR: width, height, bit depth, colour type.
    if (std::memcmp(image.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    std::uint32_t width = big_endian_32(image.data() + 16);
    std::uint32_t height = big_endian_32(image.data() + 20);
    if (width == 0 || height == 0) return std::nullopt;
    // The depth is given as 32 whatever the IHDR says.
    return IconImageInfo{width, height, 32, true};
  }
  if (image.size() < 40 || little_endian_32(image.data()) < 40) return std::nullopt;
  auto width = static_cast<std::int32_t>(little_endian_32(image.data() + 4));
  // The header's height counts the colour rows and the AND mask together: 64 stands for an icon 32
  // pixels high, which is why an odd value is refused.
  auto double_height = static_cast<std::int32_t>(little_endian_32(image.data() + 8));
  WORD planes = little_endian_16(image.data() + 12);
  WORD bits = little_endian_16(image.data() + 14);
  std::uint32_t compression = little_endian_32(image.data() + 16);
  bool known_depth = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
  if (width <= 0 || double_height <= 0 || double_height % 2 != 0 || planes != 1 || !known_depth ||
      compression != 0) {
    return std::nullopt;
  }
  return IconImageInfo{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(double_height / 2), bits,
                       false};
}

std::optional<std::vector<BYTE>> icon_group_directory(std::span<const std::span<const BYTE>> images, WORD first_id) {
  std::vector<BYTE> out;
  append_16(out, 0);  // reserved
  append_16(out, 1);  // icons, not cursors
  append_16(out, static_cast<unsigned>(images.size()));
  WORD id = first_id;
  for (std::span<const BYTE> image : images) {
    std::optional<IconImageInfo> info = describe_icon_image(image);
    if (!info || info->width > 256 || info->height > 256) return std::nullopt;
    // A byte cannot hold 256, so 0 stands for it; read_icon_group_directory turns it back.
    out.push_back(static_cast<BYTE>(info->width == 256 ? 0 : info->width));
    out.push_back(static_cast<BYTE>(info->height == 256 ? 0 : info->height));
    // 4 bits give 16 colours; from 8 bits up the byte is 0, as 256 would not fit.
    out.push_back(static_cast<BYTE>(info->bitCount < 8 ? 1u << info->bitCount : 0));  // palette size
    out.push_back(0);
    append_16(out, 1);  // planes
    append_16(out, info->bitCount);
    append_32(out, static_cast<std::uint32_t>(image.size()));
    append_16(out, id++);
  }
  return out;
}

std::optional<std::vector<IconGroupEntry>> read_icon_group_directory(std::span<const BYTE> directory) {
  if (directory.size() < kDirectoryHeader) return std::nullopt;
  if (little_endian_16(directory.data()) != 0 || little_endian_16(directory.data() + 2) != 1) return std::nullopt;
  std::size_t count = little_endian_16(directory.data() + 4);
  // Two images need 6 + 2 * 14 = 34 bytes; further bytes are ignored.
  if (directory.size() < kDirectoryHeader + count * kDirectoryEntry) return std::nullopt;
  std::vector<IconGroupEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* entry = directory.data() + kDirectoryHeader + i * kDirectoryEntry;
    entries.push_back({entry[0] == 0 ? 256u : entry[0], entry[1] == 0 ? 256u : entry[1],
                       little_endian_16(entry + 6), little_endian_32(entry + 8), little_endian_16(entry + 12)});
  }
  return entries;
}

}  // namespace win32::format
