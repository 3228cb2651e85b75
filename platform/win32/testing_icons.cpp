/*
 * Builds icon images and resource tables in memory for tests. The two image functions write a DIB
 * header, then colour rows and mask rows from the bottom up. ModuleResources takes such images,
 * derives their group directory and keeps the bytes that its table points at.
 */
#include "win32/testing_icons.h"

#include <stdexcept>

#include "win32/icon_format.h"

namespace win32::testing {
namespace {

constexpr WORD kEnglishUnitedStates = 1033;

// A DIB icon image's header: twice the height (colour rows, then mask rows).
std::vector<BYTE> dib_header(std::uint32_t width, std::uint32_t height, WORD bits, std::uint32_t image_bytes) {
  std::vector<BYTE> out;
  format::append_32(out, 40);
  format::append_32(out, width);
  format::append_32(out, height * 2);
  format::append_16(out, 1);
  format::append_16(out, bits);
  format::append_32(out, 0);  // BI_RGB
  format::append_32(out, image_bytes);
  // Resolution and colour counts stay zero; these 16 bytes complete the 40 announced in the first
  // field.
  for (int i = 0; i < 4; ++i) format::append_32(out, 0);
  return out;
}

// Rows are padded to whole 4-byte units: 32 pixels take 4 bytes, 33 take 8.
std::uint32_t one_bit_stride(std::uint32_t width) { return (width + 31) / 32 * 4; }

// 1-bit rows from the bottom up, the first pixel in the highest bit.
void put_one_bit_rows(std::vector<BYTE>& out, std::uint32_t width, std::uint32_t height,
                      std::span<const BYTE> set) {
  // Testing before decrementing lets the unsigned counter reach row 0 and stop, and a zero height
  // writes nothing.
  for (std::uint32_t row = height; row-- > 0;) {
    std::vector<BYTE> line(one_bit_stride(width), 0);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Pixel 10 sets bit 0x20 of byte 1. An empty `set` leaves each bit zero.
      if (!set.empty() && set[row * width + x] != 0) line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
    out.insert(out.end(), line.begin(), line.end());
  }
}

}  // namespace

std::vector<BYTE> colour_icon_image(std::uint32_t width, std::uint32_t height, std::span<const BYTE> bgra,
                                    std::span<const BYTE> mask) {
  // Widening to size_t keeps the products from wrapping at 32 bits; the row slices below rely on
  // these exact sizes.
  if (bgra.size() != std::size_t{width} * height * 4 || mask.size() != std::size_t{width} * height) {
    throw std::invalid_argument("colour_icon_image: pixel counts do not match the size");
  }
  // For 32 by 32 pixels this is 4096 colour bytes plus 128 mask bytes.
  std::vector<BYTE> out = dib_header(width, height, 32, width * height * 4 + one_bit_stride(width) * height);
  for (std::uint32_t row = height; row-- > 0;) {
    auto line = bgra.subspan(std::size_t{row} * width * 4, std::size_t{width} * 4);
    out.insert(out.end(), line.begin(), line.end());
  }
  put_one_bit_rows(out, width, height, mask);
  return out;
}

std::vector<BYTE> monochrome_icon_image(std::uint32_t width, std::uint32_t height) {
  // Counts both sets of rows but not the palette: 256 bytes for 32 by 32.
  std::vector<BYTE> out = dib_header(width, height, 1, one_bit_stride(width) * height * 2);
  const BYTE palette[] = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
  out.insert(out.end(), std::begin(palette), std::end(palette));
  put_one_bit_rows(out, width, height, {});  // colour: black
  put_one_bit_rows(out, width, height, {});  // mask: opaque
  return out;
}

void ModuleResources::add_icon_group(WORD group, std::vector<std::vector<BYTE>> images, WORD first_id) {
  std::vector<std::span<const BYTE>> views(images.begin(), images.end());
  // Built before the images are moved from and before any member changes, so a refused image
  // leaves the earlier groups intact.
  std::optional<std::vector<BYTE>> directory = format::icon_group_directory(views, first_id);
  if (!directory) throw std::invalid_argument("add_icon_group: an image cannot be described");
  WORD id = first_id;
  for (std::vector<BYTE>& image : images) {
    data_.push_back(std::move(image));
    // Entries and data_ grow in step, one push each, because table() pairs them by index. The ids
    // must run as the directory numbers them.
    entries_.push_back({kIconResource, id++, kEnglishUnitedStates, nullptr, 0});
  }
  data_.push_back(std::move(*directory));
  entries_.push_back({kIconGroupResource, group, kEnglishUnitedStates, nullptr, 0});
}

const ResourceTable& ModuleResources::table() {
  // The bytes stay where they are when data_ grows; the entries point at them.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].data = data_[i].data();
    entries_[i].size = data_[i].size();
  }
  // Points into entries_, which a later add_icon_group may reallocate, so call table() again after
  // adding a group.
  table_ = {entries_.data(), entries_.size()};
  return table_;
}

}  // namespace win32::testing
