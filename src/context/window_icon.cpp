#include "window_icon.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "bitmap_pixels.h"

namespace orvelane {
namespace {

constexpr WORD kIconResource = 32512;
constexpr std::uint32_t kFallbackSide = 32;
// ERROR_NOT_SUPPORTED as an HRESULT.
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80070032u);
constexpr std::string_view kMonochrome = "monochrome icons are not supported";

// Windows hands out "no handle" both as null and as all bits set.
bool is_valid_handle(const void* handle) {
  return handle != nullptr && reinterpret_cast<std::uintptr_t>(handle) != ~std::uintptr_t{0};
}

// A Win32 error code as an HRESULT; 0 and values that already are HRESULTs
// (negative ones) stay as they are.
HRESULT hresult_from_win32(DWORD code) {
  if (static_cast<std::int32_t>(code) <= 0) return static_cast<HRESULT>(code);
  return static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

// Owners of the Windows objects that the loader obtains: each releases its
// object when it goes out of scope, unless it holds no valid handle.
template <class Handle, class Release>
class Owned {
 public:
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() {
    if (valid()) Release{}(handle_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Handle get() const { return handle_; }
  bool valid() const { return is_valid_handle(handle_); }

 private:
  Handle handle_;
};

struct DestroyIconCall {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DeleteObjectCall {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
struct DeleteDcCall {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using OwnedIcon = Owned<HICON, DestroyIconCall>;
using OwnedBitmap = Owned<HBITMAP, DeleteObjectCall>;
using OwnedDc = Owned<HDC, DeleteDcCall>;

std::uint32_t icon_side(int metric) { return metric > 0 ? static_cast<std::uint32_t>(metric) : kFallbackSide; }

std::variant<DefaultWindowIcon, Win32Error> read_default_window_icon() {
  // 1. The system's large-icon size, each side on its own.
  const std::uint32_t width = icon_side(GetSystemMetrics(SM_CXICON));
  const std::uint32_t height = icon_side(GetSystemMetrics(SM_CYICON));

  // 2. The program's own module: not ours to release.
  HMODULE module = GetModuleHandleW(nullptr);
  if (!is_valid_handle(module)) return Win32Error{static_cast<HRESULT>(GetLastError()), std::nullopt};

  // 3. Not shared, so ours to destroy.
  OwnedIcon icon(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                               static_cast<int>(width), static_cast<int>(height), LR_DEFAULTCOLOR)));
  if (!icon.valid()) return Win32Error{static_cast<HRESULT>(GetLastError()), std::nullopt};

  // 4. Both bitmaps are ours to delete. Declared in this order, they are
  // released colour first, then mask, then the icon.
  ICONINFO info{};
  if (!GetIconInfo(icon.get(), &info)) return Win32Error{hresult_from_win32(GetLastError()), std::nullopt};
  OwnedBitmap mask(info.hbmMask);
  OwnedBitmap colour(info.hbmColor);

  // 5. Without a colour bitmap the icon is monochrome.
  if (!colour.valid()) return Win32Error{kNotSupported, std::string(kMonochrome)};

  // 6. The colour pixels: blue, green, red, alpha.
  auto colour_read = read_bitmap_pixels(colour.get(), width, height);
  if (auto* error = std::get_if<Win32Error>(&colour_read)) return std::move(*error);
  std::vector<std::uint8_t> pixels = std::get<std::vector<std::uint8_t>>(std::move(colour_read));

  // 7. Pixels that carry any alpha keep it.
  bool has_alpha = false;
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 0) {
      has_alpha = true;
      break;
    }
  }

  // 8. An icon drawn without alpha: opaque where its mask is black.
  if (!has_alpha) {
    auto mask_read = read_bitmap_pixels(mask.get(), width, height);
    if (auto* error = std::get_if<Win32Error>(&mask_read)) return std::move(*error);
    const auto& mask_pixels = std::get<std::vector<std::uint8_t>>(mask_read);
    const std::size_t count = (pixels.size() < mask_pixels.size() ? pixels.size() : mask_pixels.size()) / 4;
    for (std::size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = mask_pixels[i * 4] == 0 ? 255 : 0;
  }

  // 9. Blue, green, red, alpha becomes red, green, blue, alpha.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);

  // 10 and 11. The owners release the bitmaps and the icon as we return.
  return DefaultWindowIcon{std::move(pixels), width, height};
}

}  // namespace

std::variant<std::vector<std::uint8_t>, Win32Error> read_bitmap_pixels(HBITMAP bitmap, std::uint32_t width,
                                                                        std::uint32_t height) {
  // 1. Zero-filled; the size is formed in 64 bits.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::uint64_t{width} * height * 4));

  // 2. 32-bit rows from the top down (hence the negative height).
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  // 3 and 4. A memory device context compatible with the screen.
  OwnedDc dc(CreateCompatibleDC(nullptr));
  const int copied = GetDIBits(dc.get(), bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);

  // 5.
  if (copied >= 0 && static_cast<std::uint32_t>(copied) == height) return pixels;

  // 6. A short or failed read: the recorded error if there is one, else ours.
  // The last error is taken first, before anything else can touch it.
  const HRESULT recorded = hresult_from_win32(GetLastError());
  if (recorded < 0) return Win32Error{recorded, std::nullopt};
  return Win32Error{E_FAIL, "GetDIBits copied " + std::to_string(copied) + " of " + std::to_string(height) +
                                " scan lines"};
}

std::optional<DefaultWindowIcon> load_default_window_icon() {
  // Best effort: every failure leaves the window without an icon of its own,
  // and none is reported.
  auto result = read_default_window_icon();
  if (auto* icon = std::get_if<DefaultWindowIcon>(&result)) return std::move(*icon);
  return std::nullopt;
}

}  // namespace orvelane
