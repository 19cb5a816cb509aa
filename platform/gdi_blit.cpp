// BitBlt and TransparentBlt between pictures of 8, 16, 24 and 32 bits.
//
// Into a 32-bit destination (the back buffer and the window, so nearly every
// draw) each source format has its own row loop. Other destinations convert a
// chunk of a row to 0x00RRGGBB first and then into their own format.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi_objects_internal.h"
#include "platform/gdi_rows_internal.h"
#include "platform/hosts/seam.h"
#include "platform/win32.h"

namespace gdi {
namespace {

struct BlitArea {
  int x, y;              // destination corner
  int sourceX, sourceY;  // source corner
  int width, height;
};

// Cuts the rectangle to the part that lies inside both pictures. False when
// nothing is left.
bool ClipToBoth(const PixelView& destination, const PixelView& source, long long x, long long y,
                long long width, long long height, long long sourceX, long long sourceY, BlitArea* area) {
  // Moving one corner inward moves the other by the same amount.
  const long long shiftX = std::max({0LL, -x, -sourceX});
  const long long shiftY = std::max({0LL, -y, -sourceY});
  x += shiftX;
  sourceX += shiftX;
  width -= shiftX;
  y += shiftY;
  sourceY += shiftY;
  height -= shiftY;
  width = std::min({width, destination.width - x, source.width - sourceX});
  height = std::min({height, destination.height - y, source.height - sourceY});
  if (width <= 0 || height <= 0) return false;
  *area = {static_cast<int>(x),       static_cast<int>(y),     static_cast<int>(sourceX),
           static_cast<int>(sourceY), static_cast<int>(width), static_cast<int>(height)};
  return true;
}

// The key colour as a source pixel of this format would hold it.
std::uint32_t SourceKey(const PixelView& source, COLORREF key) {
  switch (source.bitsPerPixel) {
    case 8:
      if (source.keyCache && source.keyCache->valid && source.keyCache->key == key)
        return source.keyCache->index;
      {
        const int index = NearestColorIndex(source.colors, source.colorCount, key);
        if (source.keyCache) *source.keyCache = {true, key, index};
        return static_cast<std::uint32_t>(index);
      }
    case 16:
      return Reduce555(RgbOf(key));
    default:
      return RgbOf(key);
  }
}

// 24-bit pixels are read as one unaligned 32-bit word where the fourth byte
// is known to exist, that is everywhere but at a row's last pixel.
inline std::uint32_t Load24Wide(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v & 0xFFFFFF;
}
inline std::uint32_t Load24(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}

// One row of n >= 1 source pixels to 0x00RRGGBB, a function per format. The
// keyed forms leave the destination pixel as it was where the source equals
// the key. The bulk of a row goes through the block-at-a-time forms of
// gdi_rows_internal.h; the loops here finish it, and select rather than branch so
// that they vectorise where the compiler can.
// They are kept out of line because the compiler honours __restrict on a
// function's own parameters, and only with it vectorises these loops without
// run-time overlap checks; one call per row costs nothing.
[[gnu::noinline]] void Copy8(const std::uint8_t* __restrict s, const std::uint32_t* __restrict palette,
                             Pixel32* __restrict d, int n) {
  const int done = CopyRow8Wide(s, palette, d, n);
  s += done, d += done, n -= done;
  ForEachPixel(n, [=](int i) { d[i] = palette[s[i]]; });
}
// A look-up per pixel cannot vectorise, so this one stays inline and
// branches, sparing the key pixels' stores; the missiles and bombs are rows of
// a few pixels, too short for the wide form.
inline void Keyed8(const std::uint8_t* s, const std::uint32_t* palette, std::uint32_t key, Pixel32* d,
                   int n) {
  if (n >= 16) {
    const int done = KeyedRow8Wide(s, palette, key, d, n);
    s += done, d += done, n -= done;
  }
  for (int i = 0; i < n; ++i)
    if (s[i] != key) d[i] = palette[s[i]];
}
[[gnu::noinline]] void Copy16(const Pixel16* __restrict s, Pixel32* __restrict d, int n) {
  const int done = CopyRow16Wide(s, d, n);
  s += done, d += done, n -= done;
  ForEachPixel(n, [=](int i) { d[i] = Expand555(s[i]); });
}
[[gnu::noinline]] void Keyed16(const Pixel16* __restrict s, std::uint32_t key, Pixel32* __restrict d, int n) {
  const int done = KeyedRow16Wide(s, key, d, n);
  s += done, d += done, n -= done;
  ForEachPixel(n, [=](int i) {
    const std::uint32_t v = s[i] & 0x7FFFu;
    d[i] = v != key ? Expand555(v) : d[i];
  });
}
[[gnu::noinline]] void Copy24(const std::uint8_t* __restrict s, Pixel32* __restrict d, int n) {
  const int done = CopyRow24Wide(s, d, n);
  s += 3 * done, d += done, n -= done;
  if (n == 0) return;
  ForEachPixel(n - 1, [=](int i) { d[i] = Load24Wide(s + 3 * i); });
  d[n - 1] = Load24(s + 3 * (n - 1));
}
[[gnu::noinline]] void Keyed24(const std::uint8_t* __restrict s, std::uint32_t key, Pixel32* __restrict d,
                               int n) {
  const int done = KeyedRow24Wide(s, key, d, n);
  s += 3 * done, d += done, n -= done;
  if (n == 0) return;
  ForEachPixel(n - 1, [=](int i) {
    const std::uint32_t v = Load24Wide(s + 3 * i);
    d[i] = v != key ? v : d[i];
  });
  const std::uint32_t last = Load24(s + 3 * (n - 1));
  if (last != key) d[n - 1] = last;
}
[[gnu::noinline]] void Copy32(const Pixel32* __restrict s, Pixel32* __restrict d, int n) {
  ForEachPixel(n, [=](int i) { d[i] = s[i] & 0xFFFFFF; });
}
[[gnu::noinline]] void Keyed32(const Pixel32* __restrict s, std::uint32_t key, Pixel32* __restrict d, int n) {
  ForEachPixel(n, [=](int i) {
    const std::uint32_t v = s[i] & 0xFFFFFF;
    d[i] = v != key ? v : d[i];
  });
}

// The source row starts at its first pixel to copy.
void ConvertRow(const PixelView& source, const std::uint8_t* s, Pixel32* d, int n) {
  switch (source.bitsPerPixel) {
    case 8:
      return Copy8(s, source.palette, d, n);
    case 16:
      return Copy16(reinterpret_cast<const Pixel16*>(s), d, n);
    case 24:
      return Copy24(s, d, n);
    default:
      return Copy32(reinterpret_cast<const Pixel32*>(s), d, n);
  }
}

// Marks the pixels equal to the key.
void MatchKey(const PixelView& source, const std::uint8_t* s, std::uint32_t key, std::uint8_t* skip, int n) {
  switch (source.bitsPerPixel) {
    case 8:
      for (int i = 0; i < n; ++i) skip[i] = s[i] == key;
      break;
    case 16: {
      const Pixel16* p = reinterpret_cast<const Pixel16*>(s);
      for (int i = 0; i < n; ++i) skip[i] = (p[i] & 0x7FFFu) == key;
      break;
    }
    case 24:
      for (int i = 0; i < n; ++i) skip[i] = Load24(s + 3 * i) == key;
      break;
    default: {
      const Pixel32* p = reinterpret_cast<const Pixel32*>(s);
      for (int i = 0; i < n; ++i) skip[i] = (p[i] & 0xFFFFFF) == key;
      break;
    }
  }
}

// Colours into a destination of 8, 16 or 24 bits; skip may be null.
class RowStore {
 public:
  explicit RowStore(const PixelView& destination) : destination_(destination) {}

  void Store(std::uint8_t* d, const std::uint32_t* rgb, const std::uint8_t* skip, int n) {
    switch (destination_.bitsPerPixel) {
      case 24:
        for (int i = 0; i < n; ++i, d += 3) {
          if (skip && skip[i]) continue;
          d[0] = static_cast<std::uint8_t>(rgb[i]);
          d[1] = static_cast<std::uint8_t>(rgb[i] >> 8);
          d[2] = static_cast<std::uint8_t>(rgb[i] >> 16);
        }
        break;
      case 16: {
        Pixel16* p = reinterpret_cast<Pixel16*>(d);
        for (int i = 0; i < n; ++i)
          if (!skip || !skip[i]) p[i] = static_cast<std::uint16_t>(Reduce555(rgb[i]));
        break;
      }
      default:
        for (int i = 0; i < n; ++i)
          if (!skip || !skip[i]) d[i] = IndexOf(rgb[i]);
        break;
    }
  }

 private:
  // Neighbouring pixels usually share a colour, so the last answer is kept.
  std::uint8_t IndexOf(std::uint32_t rgb) {
    if (!lastValid_ || rgb != lastRgb_) {
      lastRgb_ = rgb;
      lastValid_ = true;
      lastIndex_ = static_cast<std::uint8_t>(
          NearestColorIndex(destination_.colors, destination_.colorCount, ColorRefOf(rgb)));
    }
    return lastIndex_;
  }

  const PixelView& destination_;
  bool lastValid_ = false;
  std::uint32_t lastRgb_ = 0;
  std::uint8_t lastIndex_ = 0;
};

int BytesPerPixel(const PixelView& view) { return view.bitsPerPixel / 8; }

// Calls row(source row, destination row) for every row of the area, top to bottom.
template <class Row>
void ForEachRow(const PixelView& source, const PixelView& destination, const BlitArea& area, Row row) {
  const std::uint8_t* s =
      source.Row(area.sourceY) + static_cast<std::ptrdiff_t>(area.sourceX) * BytesPerPixel(source);
  std::uint8_t* d = destination.Row(area.y) + static_cast<std::ptrdiff_t>(area.x) * 4;
  for (int i = 0; i < area.height; ++i, s += source.stride, d += destination.stride)
    row(s, reinterpret_cast<Pixel32*>(d));
}

// Into a 32-bit destination. The format is settled once per blit, not once
// per row: most draws are small sprites, where that is a good part of the work.
void BlitTo32(const PixelView& source, const PixelView& destination, const BlitArea& area, bool keyed,
              std::uint32_t key) {
  const int n = area.width;
  using Bytes = const std::uint8_t*;
  switch (source.bitsPerPixel) {
    case 8: {
      const std::uint32_t* palette = source.palette;
      // The missiles and bombs: rows too short for the wide forms are settled
      // once per blit and drawn inline, without a call or a test per row.
      if (n < 16 && keyed)
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) {
          for (int i = 0; i < n; ++i)
            if (s[i] != key) d[i] = palette[s[i]];
        });
      else if (n < 16)
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) {
          for (int i = 0; i < n; ++i) d[i] = palette[s[i]];
        });
      else if (keyed)
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) { Keyed8(s, palette, key, d, n); });
      else
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) { Copy8(s, palette, d, n); });
      return;
    }
    case 16:
      if (keyed)
        ForEachRow(source, destination, area,
                   [=](Bytes s, Pixel32* d) { Keyed16(reinterpret_cast<const Pixel16*>(s), key, d, n); });
      else
        ForEachRow(source, destination, area,
                   [=](Bytes s, Pixel32* d) { Copy16(reinterpret_cast<const Pixel16*>(s), d, n); });
      return;
    case 24:
      if (keyed)
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) { Keyed24(s, key, d, n); });
      else
        ForEachRow(source, destination, area, [=](Bytes s, Pixel32* d) { Copy24(s, d, n); });
      return;
    default:
      if (keyed)
        ForEachRow(source, destination, area,
                   [=](Bytes s, Pixel32* d) { Keyed32(reinterpret_cast<const Pixel32*>(s), key, d, n); });
      else
        ForEachRow(source, destination, area,
                   [=](Bytes s, Pixel32* d) { Copy32(reinterpret_cast<const Pixel32*>(s), d, n); });
      return;
  }
}

// When a picture is copied onto itself the source is copied aside first, so
// overlapping rectangles come out as if read before any pixel was written.
PixelView Snapshot(const PixelView& source, const BlitArea& area, std::vector<std::uint8_t>* storage) {
  const std::size_t rowBytes = static_cast<std::size_t>(area.width) * BytesPerPixel(source);
  storage->resize(rowBytes * static_cast<std::size_t>(area.height));
  for (int y = 0; y < area.height; ++y)
    std::memcpy(
        storage->data() + rowBytes * static_cast<std::size_t>(y),
        source.Row(area.sourceY + y) + static_cast<std::ptrdiff_t>(area.sourceX) * BytesPerPixel(source),
        rowBytes);
  PixelView copy = source;
  copy.top = storage->data();
  copy.stride = static_cast<std::ptrdiff_t>(rowBytes);
  copy.width = area.width;
  copy.height = area.height;
  return copy;
}

bool Blit(HDC destinationDc, int x, int y, int width, int height, HDC sourceDc, int sourceX, int sourceY,
          bool keyed, COLORREF keyColor) {
  const PixelView* destinationView = ViewOf(destinationDc);
  const PixelView* sourceView = ViewOf(sourceDc);
  if (!destinationView || !sourceView) return false;
  const PixelView& destination = *destinationView;
  BlitArea area;
  if (!ClipToBoth(destination, *sourceView, x, y, width, height, sourceX, sourceY, &area)) return true;
  if (!host::Installed().DrawingWanted()) return true;

  std::vector<std::uint8_t> snapshot;
  PixelView copy;
  if (sourceView->top == destination.top) {
    copy = Snapshot(*sourceView, area, &snapshot);
    sourceView = &copy;
    area.sourceX = area.sourceY = 0;
  }
  const PixelView& source = *sourceView;
  const std::uint32_t key = keyed ? SourceKey(source, keyColor) : 0;
  const std::ptrdiff_t sourceOffset = static_cast<std::ptrdiff_t>(area.sourceX) * BytesPerPixel(source);
  const std::ptrdiff_t destinationOffset = static_cast<std::ptrdiff_t>(area.x) * BytesPerPixel(destination);

  if (destination.bitsPerPixel == 32) {
    BlitTo32(source, destination, area, keyed, key);
    return true;
  }

  // Same-format opaque copies need no conversion at all.
  if (!keyed && source.bitsPerPixel == destination.bitsPerPixel && source.bitsPerPixel != 8) {
    const std::size_t bytes = static_cast<std::size_t>(area.width) * BytesPerPixel(source);
    for (int row = 0; row < area.height; ++row)
      std::memcpy(destination.Row(area.y + row) + destinationOffset,
                  source.Row(area.sourceY + row) + sourceOffset, bytes);
    return true;
  }

  constexpr int chunkPixels = 256;
  Pixel32 rgb[chunkPixels];
  std::uint8_t skip[chunkPixels];
  RowStore store(destination);
  for (int row = 0; row < area.height; ++row) {
    const std::uint8_t* s = source.Row(area.sourceY + row) + sourceOffset;
    std::uint8_t* d = destination.Row(area.y + row) + destinationOffset;
    for (int done = 0; done < area.width; done += chunkPixels) {
      const int n = std::min(chunkPixels, area.width - done);
      const std::uint8_t* chunk = s + static_cast<std::ptrdiff_t>(done) * BytesPerPixel(source);
      ConvertRow(source, chunk, rgb, n);
      if (keyed) MatchKey(source, chunk, key, skip, n);
      store.Store(d + static_cast<std::ptrdiff_t>(done) * BytesPerPixel(destination), rgb,
                  keyed ? skip : nullptr, n);
    }
  }
  return true;
}

}  // namespace
}  // namespace gdi

BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop) {
  if (rop != SRCCOPY) return FALSE;
  return gdi::Blit(destination, x, y, width, height, source, sourceX, sourceY, false, 0) ? TRUE : FALSE;
}

// Only the unstretched form: source and destination sizes must match.
BOOL WINAPI TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, UINT transparentColor) {
  if (width < 0 || height < 0 || width != sourceWidth || height != sourceHeight) return FALSE;
  return gdi::Blit(destination, x, y, width, height, source, sourceX, sourceY, true,
                   static_cast<COLORREF>(transparentColor) & 0xFFFFFF)
             ? TRUE
             : FALSE;
}
