// What tests may steer in the icon and bitmap calls, and what they may look
// at. Never used by the program itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win32/resources.h"
#include "win32/types.h"

namespace win32::testing {

// What GetSystemMetrics reports for SM_CXICON and SM_CYICON (32 each unless set).
void set_icon_metrics(int cx, int cy);

// The GetDIBits call that comes after `skip` others copies at most `lines`
// scan lines and leaves `error` as the last error.
void copy_fewer_lines(UINT lines, DWORD error, int skip = 0);

// Resources that LoadImageW finds in the program's module in place of the
// linked ones; the table must outlive its use.
void use_module_resources(const ResourceTable& table);

// The linked resources, the default metrics and full copies again; the
// release log starts anew. Objects still alive stay alive.
void reset_icons();

// Icons, bitmaps and device contexts alive now.
std::size_t live_objects();

// What DestroyIcon, DeleteObject and DeleteDC released since the last reset,
// in order: "icon", "colour bitmap", "mask bitmap" or "device context".
std::vector<std::string> releases();

// An icon image stored as a 32-bit DIB: `bgra` holds 4 bytes a pixel (blue,
// green, red, alpha), top row first; `mask` one byte a pixel, non-zero where
// the AND mask is white (transparent).
std::vector<BYTE> colour_icon_image(std::uint32_t width, std::uint32_t height, std::span<const BYTE> bgra,
                                    std::span<const BYTE> mask);

// A monochrome (1 bit a pixel) icon image: black and opaque.
std::vector<BYTE> monochrome_icon_image(std::uint32_t width, std::uint32_t height);

// Resources made by a test: icon groups in language 1033.
class ModuleResources {
 public:
  // Group `group` of `images`, numbered from `first_id` on.
  void add_icon_group(WORD group, std::vector<std::vector<BYTE>> images, WORD first_id = 1);
  const ResourceTable& table();

 private:
  std::vector<std::vector<BYTE>> data_;
  std::vector<Resource> entries_;
  ResourceTable table_{};
};

}  // namespace win32::testing
