// Icons from the program's own resources, their bitmaps and the reading of
// their pixels. Every icon, bitmap and device context lives in one table, so
// that tests can see what is still alive and in which order it was released.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <windows.h>

#include "win32/icon_format.h"
#include "win32/resources.h"
#include "win32/testing.h"
#include "win32/testing_icons.h"

namespace win32::detail {
HMODULE own_module_handle();  // modules.cpp
}  // namespace win32::detail

namespace {

constexpr std::string_view kIconLabel = "icon";
constexpr std::string_view kColourLabel = "colour bitmap";
constexpr std::string_view kMaskLabel = "mask bitmap";
constexpr std::string_view kDeviceContextLabel = "device context";

// A picture as an icon holds it: colour pixels, 4 bytes a pixel in blue,
// green, red, alpha order, top row first (none for a monochrome icon), and the
// mask, one byte a pixel, 1 where it is white (transparent). A monochrome
// icon's mask has twice the rows: the AND mask, then its black-and-white picture.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<BYTE> colour;
  std::vector<BYTE> mask;

  bool monochrome() const { return colour.empty(); }
};

struct Icon {
  Picture picture;
};
// The label is what release() records, so that a colour bitmap and a mask can be told apart after
// they are gone.
struct Bitmap {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<BYTE> bgra;  // top row first
  std::string_view label;
};
// Holds nothing: what counts is that its handle is in the table, which GetDIBits insists on.
struct DeviceContext {};
using Object = std::variant<Icon, Bitmap, DeviceContext>;

// A planned short answer of GetDIBits: after skip ordinary copies, one call copies at most this
// many lines and sets this error.
struct ShortCopy {
  UINT lines;
  DWORD error;
  int skip;
};

// Shared by all the calls below and by the test hooks; whoever reads or changes a field holds the
// lock.
struct State {
  std::mutex lock;
  std::map<std::uintptr_t, Object> objects;
  // Handles go up by 4 and are not used again, so a released handle stays unknown instead of
  // naming a newer object.
  std::uintptr_t next_handle = 0x10000;
  std::vector<std::string> releases;
  int icon_width = 32;
  int icon_height = 32;
  const win32::ResourceTable* resources = nullptr;  // null: the linked table
  std::vector<ShortCopy> short_copies;
};

State& state() {
  static State instance;
  return instance;
}

// The caller holds s.lock. The map keeps its other elements in place, so pointers from find_object
// outlive an insertion.
std::uintptr_t add_object(State& s, Object object) {
  std::uintptr_t handle = s.next_handle;
  s.next_handle += 4;
  s.objects.emplace(handle, std::move(object));
  return handle;
}

// Null both for an unknown handle and for one that names another kind of object. The pointer is
// good until that object is released, so it must not be used after the lock is given up.
template <class Kind>
Kind* find_object(State& s, const void* handle) {
  auto it = s.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == s.objects.end() ? nullptr : std::get_if<Kind>(&it->second);
}

template <class Handle>
Handle as_handle(std::uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}

HANDLE fail_with(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// --- Decoding the images -----------------------------------------------------

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using PixbufLoader = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using Pixbuf = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Turns red, green, blue order into blue, green, red, alpha. Rows are found through the stride,
// since a pixbuf may pad them. Only alpha 0 sets the mask; a pixel with alpha 1 still counts as
// visible.
Picture picture_from_pixbuf(GdkPixbuf* pixbuf) {
  Picture picture;
  picture.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  picture.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  picture.colour.reserve(std::size_t{picture.width} * picture.height * 4);
  picture.mask.reserve(std::size_t{picture.width} * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (std::uint32_t x = 0; x < picture.width; ++x, p += channels) {
      BYTE a = alpha ? p[3] : 255;
      picture.colour.insert(picture.colour.end(), {p[2], p[1], p[0], a});
      picture.mask.push_back(a == 0 ? 1 : 0);
    }
  }
  return picture;
}

std::optional<Picture> decode_png(std::span<const BYTE> data) {
  PixbufLoader loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  GError* error = nullptr;
  bool written = gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &error);
  g_clear_error(&error);
  // Closed even when the write failed, because GdkPixbuf wants a loader closed before its last
  // reference goes. The pixbuf belongs to the loader, so its pixels are copied out before the
  // loader is released on return.
  bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  g_clear_error(&error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || pixbuf == nullptr) return std::nullopt;
  return picture_from_pixbuf(pixbuf);
}

std::uint32_t read_32(const BYTE* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A DIB icon image: the colour rows, then the AND mask, both from the bottom up.
std::optional<Picture> decode_dib(std::span<const BYTE> data, const win32::format::IconImageInfo& info) {
  const std::uint32_t width = info.width, height = info.height, bits = info.bitCount;
  // The header states its own length, and the palette starts right after it, so a header longer
  // than 40 bytes moves everything that follows.
  const std::size_t header = read_32(data.data());
  const std::uint32_t colours_used = read_32(data.data() + 32);
  // 0 colours used means the full palette: 16 entries at 4 bits. Above 8 bits the pixels hold
  // their colours themselves and no palette is counted.
  const std::size_t palette = bits <= 8 ? (colours_used != 0 ? colours_used : 1u << bits) : 0;
  // Rows are padded to 4 bytes: 17 pixels at 4 bits are 68 bits, so (68 + 31) / 32 * 4 = 12 bytes;
  // the mask row of the same image takes 4.
  const std::size_t colour_stride = (std::size_t{width} * bits + 31) / 32 * 4;
  const std::size_t mask_stride = (std::size_t{width} + 31) / 32 * 4;
  const std::size_t colour_at = header + palette * 4;
  const std::size_t mask_at = colour_at + colour_stride * height;
  // This one check covers the palette, the colour rows and the mask, so the reads below need none
  // of their own, apart from the palette index.
  if (palette > 256 || data.size() < mask_at + mask_stride * height) return std::nullopt;

  // Reads one pixel of up to 8 bits, leftmost pixel in the highest bits. At depth 4, x = 3 starts
  // at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, so the low half of the byte.
  auto bit = [&](std::size_t at, std::size_t stride, std::uint32_t y, std::uint32_t x, std::uint32_t depth) {
    const BYTE* row = data.data() + at + stride * (height - 1 - y);  // rows from the bottom up
    const std::size_t first = std::size_t{x} * depth;
    return static_cast<std::uint32_t>(row[first / 8] >> (8 - depth - first % 8)) & ((1u << depth) - 1);
  };

  Picture picture{width, height, {}, {}};
  picture.mask.resize(std::size_t{width} * height * (bits == 1 ? 2 : 1));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.mask[std::size_t{y} * width + x] = static_cast<BYTE>(bit(mask_at, mask_stride, y, x, 1));
      if (bits <= 8) {
        const std::uint32_t index = bit(colour_at, colour_stride, y, x, bits);
        // With 16 colours used in an 8-bit image, index 16 would read past the palette into the
        // pixels; the whole image is refused.
        if (index >= palette) return std::nullopt;
        const BYTE* entry = data.data() + header + 4 * index;
        if (bits == 1) {
          // Monochrome: the picture goes below the AND mask, as white or black.
          picture.mask[std::size_t{height + y} * width + x] = entry[0] | entry[1] | entry[2] ? 1 : 0;
        } else {
          // Alpha 0 throughout is how a picture without alpha is kept; scale_colour recognises it
          // by that.
          picture.colour.insert(picture.colour.end(), {entry[0], entry[1], entry[2], 0});
        }
      } else {
        const BYTE* p = data.data() + colour_at + colour_stride * (height - 1 - y) + std::size_t{x} * (bits / 8);
        picture.colour.insert(picture.colour.end(), {p[0], p[1], p[2], bits == 32 ? p[3] : BYTE{0}});
      }
    }
  }
  return picture;
}

std::optional<Picture> decode_icon_image(std::span<const BYTE> data) {
  std::optional<win32::format::IconImageInfo> info = win32::format::describe_icon_image(data);
  if (!info) return std::nullopt;
  std::optional<Picture> picture = info->png ? decode_png(data) : decode_dib(data, *info);
  // For a PNG the two sizes come from different readers, the header check and the decoder. A DIB
  // takes its size from info and cannot differ.
  if (picture && (picture->width != info->width || picture->height != info->height)) return std::nullopt;
  return picture;
}

// --- Making the picture the asked size ---------------------------------------

std::optional<std::vector<BYTE>> scale_colour(const Picture& from, std::uint32_t width, std::uint32_t height) {
  // Colour pixels that carry no alpha at all are scaled as opaque ones, and
  // keep alpha 0.
  bool has_alpha = false;
  for (std::size_t i = 3; i < from.colour.size(); i += 4) has_alpha = has_alpha || from.colour[i] != 0;
  const int channels = has_alpha ? 4 : 3;
  std::vector<guchar> rgba;
  rgba.reserve(std::size_t{from.width} * from.height * channels);
  for (std::size_t i = 0; i < from.colour.size(); i += 4) {
    rgba.insert(rgba.end(), {from.colour[i + 2], from.colour[i + 1], from.colour[i]});
    if (has_alpha) rgba.push_back(from.colour[i + 3]);
  }
  // The pixbuf does not copy rgba but points into it, so rgba must stay unchanged and alive as
  // long as source. Being declared later, source is released first.
  Pixbuf source(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, has_alpha, 8,
                                         static_cast<int>(from.width), static_cast<int>(from.height),
                                         static_cast<int>(from.width) * channels, nullptr, nullptr));
  if (!source) return std::nullopt;
  Pixbuf scaled(gdk_pixbuf_scale_simple(source.get(), static_cast<int>(width), static_cast<int>(height),
                                        GDK_INTERP_BILINEAR));
  if (!scaled) return std::nullopt;
  Picture picture = picture_from_pixbuf(scaled.get());
  // picture_from_pixbuf gave these pixels alpha 255, as the scaled pixbuf has three channels; they
  // go back to 0.
  if (!has_alpha) {
    for (std::size_t i = 3; i < picture.colour.size(); i += 4) picture.colour[i] = 0;
  }
  return std::move(picture.colour);
}

// Colour and mask are scaled separately, so the mask follows the source's mask and not the blended
// alpha. A picture that already has the size passes through untouched.
std::optional<Picture> scaled(Picture from, std::uint32_t width, std::uint32_t height) {
  if (from.width == width && from.height == height) return from;
  Picture to{width, height, {}, {}};
  if (!from.monochrome()) {
    std::optional<std::vector<BYTE>> colour = scale_colour(from, width, height);
    if (!colour) return std::nullopt;
    to.colour = std::move(*colour);
  }
  // The mask (both halves of a monochrome one) by its nearest pixel.
  const std::size_t halves = from.mask.size() / (std::size_t{from.width} * from.height);
  to.mask.resize(std::size_t{width} * height * halves);
  for (std::size_t half = 0; half < halves; ++half) {
    for (std::uint32_t y = 0; y < height; ++y) {
      // From 48 rows to 32, row 31 takes 31 * 48 / 32 = 46. Rounding down keeps the result below
      // from.height.
      const std::size_t source_y = std::size_t{y} * from.height / height;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t source_x = std::size_t{x} * from.width / width;
        // Each half is scaled within itself, so that no row of the AND mask ends up in the picture
        // below it.
        to.mask[(half * height + y) * width + x] = from.mask[(half * from.height + source_y) * from.width + source_x];
      }
    }
  }
  return to;
}

// --- Finding the resource ----------------------------------------------------

const win32::Resource* find_resource(const win32::ResourceTable& table, WORD type, WORD id,
                                     std::optional<WORD> language = std::nullopt) {
  // Without a language the first entry of that type and number wins. With one, an exact match wins
  // wherever it stands, and the first entry in another language is the fallback.
  const win32::Resource* found = nullptr;
  for (std::size_t i = 0; i < table.count; ++i) {
    const win32::Resource& entry = table.entries[i];
    if (entry.type != type || entry.id != id) continue;
    if (!language || entry.language == *language) return &entry;
    if (found == nullptr) found = &entry;
  }
  return found;
}

// Lets LoadImageW tell a table without icon groups from one that lacks the number asked for.
bool has_type(const win32::ResourceTable& table, WORD type) {
  return std::any_of(table.entries, table.entries + table.count,
                     [&](const win32::Resource& entry) { return entry.type == type; });
}

// The image that suits the asked size best: the least difference in width and
// height together; on a tie the larger image (scaled down rather than up),
// then the one with more colours.
const win32::format::IconGroupEntry* best_image(const std::vector<win32::format::IconGroupEntry>& entries,
                                                std::uint32_t width, std::uint32_t height) {
  // The larger is reduced by the smaller because the sizes are unsigned; a plain difference would
  // wrap around.
  auto distance = [&](const win32::format::IconGroupEntry& e) {
    auto apart = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
    return std::uint64_t{apart(e.width, width)} + apart(e.height, height);
  };
  const win32::format::IconGroupEntry* best = nullptr;
  for (const auto& entry : entries) {
    if (best == nullptr) {
      best = &entry;
      continue;
    }
    // Smaller keys win, hence the minus signs. Asked for 24 x 24, images of 16 and 32 are both 16
    // away, and -1024 comes before -256, so 32 is taken. On equal keys the earlier entry stays.
    auto key = [&](const win32::format::IconGroupEntry& e) {
      return std::tuple(distance(e), -std::int64_t{e.width} * e.height, -int{e.bitCount});
    };
    if (key(entry) < key(*best)) best = &entry;
  }
  return best;
}

// Common to DeleteDC, DeleteObject and DestroyIcon. A handle of the wrong kind is refused like an
// unknown one, and its object stays alive. Releasing an icon leaves the bitmaps that GetIconInfo
// made from it in the table.
BOOL release(const char* call, const void* handle, bool (*right_kind)(const Object&)) {
  if (win32::detail::injected_failure(call)) return FALSE;
  State& s = state();
  std::lock_guard guard(s.lock);
  auto it = s.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == s.objects.end() || !right_kind(it->second)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::string_view label = std::visit(
      [](const auto& object) -> std::string_view {
        using Kind = std::decay_t<decltype(object)>;
        if constexpr (std::is_same_v<Kind, Icon>) return kIconLabel;
        if constexpr (std::is_same_v<Kind, Bitmap>) return object.label;
        if constexpr (std::is_same_v<Kind, DeviceContext>) return kDeviceContextLabel;
      },
      it->second);
  // Reached by successful releases alone, so a refused or injected failure leaves no trace in the
  // order that tests read.
  s.releases.emplace_back(label);
  s.objects.erase(it);
  return TRUE;
}

}  // namespace

// Anything but the two icon sizes gives 0, without an error being set here.
extern "C" int WINAPI GetSystemMetrics(int index) {
  if (win32::detail::injected_failure("GetSystemMetrics")) return 0;
  State& s = state();
  std::lock_guard guard(s.lock);
  if (index == SM_CXICON) return s.icon_width;
  if (index == SM_CYICON) return s.icon_height;
  return 0;
}

// Goes from the group's number to its directory, picks the entry nearest to the asked size, finds
// that entry's image, decodes it and scales it. The icon enters the table as the last step, so a
// failure on the way leaves no object behind. The caller releases the handle with DestroyIcon.
extern "C" HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (win32::detail::injected_failure("LoadImageW")) return nullptr;
  // The system's own images, files, shared icons and sizes left to the system
  // are not stood in.
  if (type != IMAGE_ICON || flags != LR_DEFAULTCOLOR || cx <= 0 || cy <= 0 || instance == nullptr) {
    return fail_with(ERROR_NOT_SUPPORTED);
  }
  if (instance != win32::detail::own_module_handle()) return fail_with(ERROR_INVALID_HANDLE);
  // Windows passes a numbered resource as a pointer whose value is the number; anything above
  // 0xFFFF is the address of a name.
  const auto number = reinterpret_cast<std::uintptr_t>(name);
  if (number > 0xFFFF) return fail_with(ERROR_RESOURCE_NAME_NOT_FOUND);  // only numbered resources here

  State& s = state();
  // Held to the end: it covers the choice of the table, which use_module_resources may change, and
  // add_object.
  std::lock_guard guard(s.lock);
  const win32::ResourceTable& table = s.resources != nullptr ? *s.resources : win32::own_module_resources;
  const win32::Resource* group = find_resource(table, win32::kIconGroupResource, static_cast<WORD>(number));
  if (group == nullptr) {
    return fail_with(has_type(table, win32::kIconGroupResource) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                                : ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  auto entries = win32::format::read_icon_group_directory({group->data, group->size});
  // An empty directory has to stop here, as best_image returns null for it and chosen is used
  // unchecked.
  if (!entries || entries->empty()) return fail_with(ERROR_INVALID_DATA);
  const auto width = static_cast<std::uint32_t>(cx), height = static_cast<std::uint32_t>(cy);
  const win32::format::IconGroupEntry* chosen = best_image(*entries, width, height);
  // The group's language is preferred for the image too, since the same image number may exist in
  // several languages.
  const win32::Resource* image = find_resource(table, win32::kIconResource, chosen->id, group->language);
  if (image == nullptr) return fail_with(ERROR_RESOURCE_NAME_NOT_FOUND);
  std::optional<Picture> picture = decode_icon_image({image->data, image->size});
  if (!picture) return fail_with(ERROR_INVALID_DATA);
  picture = scaled(std::move(*picture), width, height);
  if (!picture) return fail_with(ERROR_NOT_ENOUGH_MEMORY);
  return as_handle<HANDLE>(add_object(s, Icon{std::move(*picture)}));
}

// Makes new bitmaps on each call: two for a colour icon, one for a monochrome one. The caller owns
// them and releases each with DeleteObject; the icon keeps its own pixels.
extern "C" BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  if (win32::detail::injected_failure("GetIconInfo")) return FALSE;
  State& s = state();
  std::lock_guard guard(s.lock);
  const Icon* found = find_object<Icon>(s, icon);
  if (found == nullptr || info == nullptr) {
    SetLastError(found == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Picture& picture = found->picture;
  // The mask as 32-bit pixels: black, or white.
  std::vector<BYTE> mask;
  mask.reserve(picture.mask.size() * 4);
  for (BYTE white : picture.mask) {
    BYTE value = white != 0 ? 255 : 0;
    mask.insert(mask.end(), {value, value, value, 0});
  }
  // A monochrome icon of 32 x 32 gives a mask 64 rows high and no colour bitmap, which is how a
  // caller recognises it.
  const auto mask_height = static_cast<std::uint32_t>(picture.mask.size() / picture.width);
  std::optional<Bitmap> colour;
  if (!picture.monochrome()) colour = Bitmap{picture.width, picture.height, picture.colour, kColourLabel};
  info->fIcon = TRUE;
  info->xHotspot = picture.width / 2;
  info->yHotspot = picture.height / 2;
  info->hbmMask = as_handle<HBITMAP>(add_object(s, Bitmap{picture.width, mask_height, std::move(mask), kMaskLabel}));
  info->hbmColor = colour ? as_handle<HBITMAP>(add_object(s, std::move(*colour))) : nullptr;
  return TRUE;
}

// Null, or a live device context; the one passed in is checked and otherwise unused.
extern "C" HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (win32::detail::injected_failure("CreateCompatibleDC")) return nullptr;
  State& s = state();
  std::lock_guard guard(s.lock);
  if (dc != nullptr && find_object<DeviceContext>(s, dc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return as_handle<HDC>(add_object(s, DeviceContext{}));
}

// Copies whole rows as 32-bit pixels and converts nothing: the header must ask for exactly the
// bitmap's width and height. A negative height asks for the top row first. Returns the number of
// rows copied, which callers compare with what they asked for.
extern "C" int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                                UINT usage) {
  if (win32::detail::injected_failure("GetDIBits")) return 0;
  State& s = state();
  std::lock_guard guard(s.lock);
  const Bitmap* source = find_object<Bitmap>(s, bitmap);
  if (find_object<DeviceContext>(s, dc) == nullptr || source == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // Widened before the sign is turned, as the lowest 32-bit value has no positive counterpart.
  const std::int64_t rows = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biWidth != static_cast<std::int64_t>(source->width) ||
      rows != source->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With 32 rows, start 30 and 5 lines give 2; a start at 32 or beyond gives 0, and the
  // subtraction is not reached.
  UINT count = start < source->height ? std::min<UINT>(lines, source->height - start) : 0;
  // Only calls that passed the checks above use up the plan. An entry with skip 1 lets one call
  // through, then shortens the next and is removed; min keeps it from adding rows.
  if (!s.short_copies.empty()) {
    ShortCopy& next = s.short_copies.front();
    if (next.skip > 0) {
      --next.skip;
    } else {
      count = std::min(count, next.lines);
      SetLastError(next.error);
      s.short_copies.erase(s.short_copies.begin());
    }
  }
  const bool top_down = header.biHeight < 0;
  const std::size_t row_bytes = std::size_t{source->width} * 4;
  for (UINT i = 0; i < count; ++i) {
    const UINT scan = start + i;
    // Scan 0 of a bitmap of 32 rows is row 0 from the top down, but row 31 from the bottom up. The
    // output is packed from the start of bits, whatever start is.
    const std::size_t row = top_down ? scan : source->height - 1 - scan;
    std::memcpy(static_cast<BYTE*>(bits) + i * row_bytes, source->bgra.data() + row * row_bytes, row_bytes);
  }
  return static_cast<int>(count);
}

extern "C" BOOL WINAPI DeleteDC(HDC dc) {
  return release("DeleteDC", dc, [](const Object& o) { return std::holds_alternative<DeviceContext>(o); });
}

// Takes bitmaps only; an icon or a device context passed here fails with ERROR_INVALID_HANDLE.
extern "C" BOOL WINAPI DeleteObject(HGDIOBJ object) {
  return release("DeleteObject", object, [](const Object& o) { return std::holds_alternative<Bitmap>(o); });
}

extern "C" BOOL WINAPI DestroyIcon(HICON icon) {
  return release("DestroyIcon", icon, [](const Object& o) { return std::holds_alternative<Icon>(o); });
}

namespace win32::testing {

// Changes what GetSystemMetrics reports; icons already loaded keep their size.
void set_icon_metrics(int cx, int cy) {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.icon_width = cx;
  s.icon_height = cy;
}

// Calls queue up: a second plan starts counting its skip once the first has been carried out.
void copy_fewer_lines(UINT lines, DWORD error, int skip) {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.short_copies.push_back({lines, error, skip});
}

// Keeps the address, not a copy, so the table must live until reset_icons or the next call here.
void use_module_resources(const ResourceTable& table) {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.resources = &table;
}

// Leaves the live objects and the handle counter alone, so an object not yet released still counts
// in live_objects afterwards.
void reset_icons() {
  State& s = state();
  std::lock_guard guard(s.lock);
  s.icon_width = s.icon_height = 32;
  s.resources = nullptr;
  s.short_copies.clear();
  s.releases.clear();
}

// Counts icons, bitmaps and device contexts together; compare it before and after a piece of work
// to find what was not released.
std::size_t live_objects() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return s.objects.size();
}

// A copy made under the lock, so the caller can read it while other threads go on releasing.
std::vector<std::string> releases() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return s.releases;
}

}  // namespace win32::testing
