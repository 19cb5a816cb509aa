// The drawing side's own view of device contexts and pictures, shared by the
// object, blit and text code. Nothing outside the drawing side includes this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi_internal.h"
#include "platform/win32.h"

namespace gdi {

// Pixel memory is handed out as untyped bytes (CreateDIBSection) and read back
// as 16- and 32-bit words; these types may alias whatever wrote it.
typedef std::uint16_t __attribute__((may_alias)) Pixel16;
typedef std::uint32_t __attribute__((may_alias)) Pixel32;

// The colour-table index a key colour was last turned into. A table never
// changes after the section is made, so one answer serves every later draw.
struct KeyCache {
  bool valid = false;
  COLORREF key = 0;
  int index = 0;
};

// Pixels as the drawing code sees them: row 0 is the top row, whichever way
// the rows lie in memory.
struct PixelView {
  std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t stride = 0;    // bytes from a row to the one below it; negative for bottom-up
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  // Only with 8 bits per pixel: the colour table as given and as 0x00RRGGBB.
  const RGBQUAD* colors = nullptr;
  int colorCount = 0;
  const std::uint32_t* palette = nullptr;
  KeyCache* keyCache = nullptr;

  std::uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * stride; }
};

struct BitmapObject {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  bool topDown = true;
  std::size_t rowBytes = 0;
  std::unique_ptr<std::uint32_t[]> storage;
  int colorCount = 0;
  std::array<RGBQUAD, 256> colors{};
  std::array<std::uint32_t, 256> palette{};
  KeyCache keyCache;
  // The DC this bitmap is selected into; a bitmap lives in at most one.
  HDC selectedInto = nullptr;
  // The 1 x 1 bitmap every new memory DC starts with: shared, never deleted.
  bool stock = false;

  std::uint8_t* Bits() { return reinterpret_cast<std::uint8_t*>(storage.get()); }
  PixelView View();
};

struct DcObject {
  bool memory = true;        // a memory DC, or one drawing into a window's surface
  HBITMAP bitmap = nullptr;  // memory DC: the selected bitmap
  Surface surface{};         // surface DC: the window's pixels
  // The pixels drawing lands in, kept up to date by SelectObject so a blit
  // needs one handle lookup per DC. A selected bitmap cannot be deleted and
  // its pixels never move, so the view stays valid while the DC lives.
  PixelView view;
  COLORREF textColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
};

DcObject* FindDc(HDC dc);
// The pixels a DC draws into; null for anything that is not a live DC.
inline const PixelView* ViewOf(HDC dc) {
  const DcObject* object = FindDc(dc);
  return object ? &object->view : nullptr;
}

// The table entry nearest to the colour: smallest sum of squared differences
// of red, green and blue, the lowest index among equally near entries.
int NearestColorIndex(const RGBQUAD* colors, int count, COLORREF color);

// A clip rectangle in pixel coordinates; empty when right <= left or bottom <= top.
struct Clip {
  int left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};
inline Clip BoundsOf(const PixelView& view) { return {0, 0, view.width, view.height}; }
inline Clip Intersect(const Clip& a, const Clip& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// A COLORREF as the value a pixel of this view stores (0x00RRGGBB for 24 and
// 32 bits, 5-5-5 for 16, the nearest table index for 8).
std::uint32_t NativeColor(const PixelView& view, COLORREF color);
// Fills the clip rectangle, which must lie inside the view, with a native value.
void FillNative(const PixelView& view, const Clip& area, std::uint32_t native);

inline void StoreNative(const PixelView& view, std::uint8_t* row, int x, std::uint32_t native) {
  switch (view.bitsPerPixel) {
    case 32:
      reinterpret_cast<Pixel32*>(row)[x] = native;
      break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(native);
      row[3 * x + 1] = static_cast<std::uint8_t>(native >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(native >> 16);
      break;
    case 16:
      reinterpret_cast<Pixel16*>(row)[x] = static_cast<std::uint16_t>(native);
      break;
    default:
      row[x] = static_cast<std::uint8_t>(native);
      break;
  }
}

// Runs op(i) for every i in [0, n): in blocks of eight with a fixed count, so
// the compiler vectorises the body even when it will not add a scalar tail
// loop on its own (GCC at -O2), then the rest one at a time.
template <typename Op>
inline void ForEachPixel(int n, Op op) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) op(i + j);
  for (; i < n; ++i) op(i);
}

// 5-bit channels widen by repeating their top bits, so 0x1F becomes 0xFF.
constexpr std::uint32_t Expand555(std::uint32_t v) {
  const std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
  return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}
constexpr std::uint32_t Reduce555(std::uint32_t rgb) {
  return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
}
constexpr std::uint32_t RgbOf(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF ColorRefOf(std::uint32_t rgb) {
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace gdi
