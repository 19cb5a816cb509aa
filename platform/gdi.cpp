// GDI objects: device contexts, bitmaps and brushes behind opaque handles,
// single pixels, fills and the DC's text settings.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/gdi_objects_internal.h"
#include "platform/hosts/seam.h"
#include "platform/trace_internal.h"
#include "platform/win32.h"

namespace gdi {
namespace {

// Large enough for any picture this system draws, small enough that a lying
// header cannot ask for gigabytes.
constexpr long long maxDimension = 1 << 15;
constexpr long long maxPixelBytes = 1LL << 28;

enum class Kind : std::uint8_t { Free = 0, Dc = 1, Bitmap = 2, Brush = 3 };

// A handle is (slot + 1) in the high bits, the slot's generation and the
// object's kind below it. A stale handle has an old generation, a foreign
// value has the wrong kind or no such slot; either way the lookup fails. Every
// handle is above 0xFFFF, so none can be mistaken for a system-colour brush.
constexpr int kindBits = 2;
constexpr int indexShift = sizeof(std::uintptr_t) >= 8 ? 32 : 20;
constexpr std::uintptr_t generationMask = (std::uintptr_t{1} << (indexShift - kindBits)) - 1;

struct Slot {
  std::uint32_t generation = 0;
  Kind kind = Kind::Free;
  std::unique_ptr<DcObject> dc;
  std::unique_ptr<BitmapObject> bitmap;
  COLORREF brushColor = 0;
};

class Registry {
 public:
  Registry() {
    auto stock = std::make_unique<BitmapObject>();
    stock->width = stock->height = 1;
    stock->rowBytes = 4;
    stock->storage = std::make_unique<std::uint32_t[]>(1);
    stock->stock = true;
    stockBitmap_ = static_cast<HBITMAP>(AddBitmap(std::move(stock)));
  }

  HBITMAP StockBitmap() const { return stockBitmap_; }

  // A freed slot keeps its DC object for the next DC made there: the game
  // makes and deletes a memory DC for every sprite it draws, every frame.
  void* AddDc(const DcObject& dc) {
    const std::size_t index = Take();
    Slot& slot = slots_[index];
    slot.kind = Kind::Dc;
    if (slot.dc)
      *slot.dc = dc;
    else
      slot.dc = std::make_unique<DcObject>(dc);
    return HandleOf(index);
  }
  void* AddBitmap(std::unique_ptr<BitmapObject> bitmap) {
    const std::size_t index = Take();
    slots_[index].kind = Kind::Bitmap;
    slots_[index].bitmap = std::move(bitmap);
    return HandleOf(index);
  }
  void* AddBrush(COLORREF color) {
    const std::size_t index = Take();
    slots_[index].kind = Kind::Brush;
    slots_[index].brushColor = color;
    return HandleOf(index);
  }

  Slot* Find(const void* handle, Kind kind) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (static_cast<Kind>(value & ((1u << kindBits) - 1)) != kind || kind == Kind::Free) return nullptr;
    const std::uintptr_t position = value >> indexShift;
    if (position == 0 || position > slots_.size()) return nullptr;
    Slot& slot = slots_[position - 1];
    if (slot.kind != kind || (slot.generation & generationMask) != ((value >> kindBits) & generationMask))
      return nullptr;
    return &slot;
  }

  // What kind of object a live handle names, Free if none.
  Kind KindOf(const void* handle) {
    const auto kind = static_cast<Kind>(reinterpret_cast<std::uintptr_t>(handle) & ((1u << kindBits) - 1));
    return Find(handle, kind) ? kind : Kind::Free;
  }

  void Remove(Slot* slot) {
    // The DC object stays for reuse (see AddDc); the kind says it is dead.
    slot->bitmap.reset();
    slot->kind = Kind::Free;
    ++slot->generation;
    free_.push_back(static_cast<std::size_t>(slot - slots_.data()));
  }

 private:
  std::size_t Take() {
    if (!free_.empty()) {
      const std::size_t index = free_.back();
      free_.pop_back();
      return index;
    }
    slots_.emplace_back();
    return slots_.size() - 1;
  }
  void* HandleOf(std::size_t index) const {
    const std::uintptr_t value = (static_cast<std::uintptr_t>(index + 1) << indexShift) |
                                 ((slots_[index].generation & generationMask) << kindBits) |
                                 static_cast<std::uintptr_t>(slots_[index].kind);
    return reinterpret_cast<void*>(value);
  }

  std::vector<Slot> slots_;
  std::vector<std::size_t> free_;
  HBITMAP stockBitmap_ = nullptr;
};

// Never destroyed: a handle deleted from another static destructor at exit
// must still find the registry.
Registry& Objects() {
  static Registry* registry = new Registry;
  return *registry;
}

BitmapObject* FindBitmap(const void* handle) {
  if (Slot* slot = Objects().Find(handle, Kind::Bitmap)) return slot->bitmap.get();
  if (handle) layer::Trace("invalid bitmap handle %p", handle);
  return nullptr;
}

// A zero-filled bitmap, or null when the size is out of range or memory runs out.
std::unique_ptr<BitmapObject> MakeBitmap(long long width, long long height, int bitsPerPixel, bool topDown) {
  if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension) return nullptr;
  const long long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  if (rowBytes * height > maxPixelBytes) return nullptr;
  auto bitmap = std::make_unique<BitmapObject>();
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->topDown = topDown;
  bitmap->rowBytes = static_cast<std::size_t>(rowBytes);
  bitmap->storage.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(rowBytes * height / 4)]());
  if (!bitmap->storage) return nullptr;
  return bitmap;
}

std::uint32_t ReadNative(const PixelView& view, const std::uint8_t* row, int x) {
  switch (view.bitsPerPixel) {
    case 32:
      return reinterpret_cast<const Pixel32*>(row)[x] & 0xFFFFFF;
    case 24:
      return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    case 16:
      return reinterpret_cast<const Pixel16*>(row)[x] & 0x7FFF;
    default:
      return row[x];
  }
}

COLORREF ColorOfNative(const PixelView& view, std::uint32_t native) {
  switch (view.bitsPerPixel) {
    case 32:
    case 24:
      return ColorRefOf(native);
    case 16:
      return ColorRefOf(Expand555(native));
    default:
      return ColorRefOf(view.palette[native & 0xFF]);
  }
}

constexpr COLORREF systemWindowColor = RGB(255, 255, 255);

}  // namespace

PixelView BitmapObject::View() {
  PixelView view;
  view.width = width;
  view.height = height;
  view.bitsPerPixel = bitsPerPixel;
  view.stride = static_cast<std::ptrdiff_t>(rowBytes);
  view.top = Bits();
  if (!topDown) {
    view.top += static_cast<std::ptrdiff_t>(rowBytes) * (height - 1);
    view.stride = -view.stride;
  }
  if (bitsPerPixel == 8) {
    view.colors = colors.data();
    view.colorCount = colorCount;
    view.palette = palette.data();
    view.keyCache = &keyCache;
  }
  return view;
}

DcObject* FindDc(HDC dc) {
  if (Slot* slot = Objects().Find(dc, Kind::Dc)) return slot->dc.get();
  if (dc) layer::Trace("invalid DC handle %p", static_cast<const void*>(dc));
  return nullptr;
}

namespace {

PixelView SurfaceView(const Surface& surface) {
  PixelView view;
  if (surface.pixels && surface.width > 0 && surface.height > 0) {
    view.top = reinterpret_cast<std::uint8_t*>(surface.pixels);
    view.stride = static_cast<std::ptrdiff_t>(surface.width) * 4;
    view.width = surface.width;
    view.height = surface.height;
  }
  return view;
}

}  // namespace

int NearestColorIndex(const RGBQUAD* colors, int count, COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < count; ++i) {
    const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

std::uint32_t NativeColor(const PixelView& view, COLORREF color) {
  switch (view.bitsPerPixel) {
    case 32:
    case 24:
      return RgbOf(color);
    case 16:
      return Reduce555(RgbOf(color));
    default:
      return static_cast<std::uint32_t>(NearestColorIndex(view.colors, view.colorCount, color));
  }
}

void FillNative(const PixelView& view, const Clip& area, std::uint32_t native) {
  if (area.Empty()) return;
  const int count = area.right - area.left;
  // Black, the star field's ground and so most of every frame, is all zero
  // bytes; whole rows of a picture without row padding are one block.
  if (view.bitsPerPixel == 32 && native == 0) {
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(count);
    const auto rows = static_cast<std::size_t>(area.bottom - area.top);
    if (count == view.width && static_cast<std::size_t>(std::abs(view.stride)) == rowBytes) {
      std::memset(view.Row(view.stride > 0 ? area.top : area.bottom - 1), 0, rowBytes * rows);
    } else {
      for (int y = area.top; y < area.bottom; ++y) std::memset(view.Row(y) + 4 * area.left, 0, rowBytes);
    }
    return;
  }
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* row = view.Row(y);
    switch (view.bitsPerPixel) {
      case 32: {
        Pixel32* __restrict p = reinterpret_cast<Pixel32*>(row) + area.left;
        ForEachPixel(count, [=](int i) { p[i] = native; });
        break;
      }
      case 16: {
        Pixel16* __restrict p = reinterpret_cast<Pixel16*>(row) + area.left;
        ForEachPixel(count, [=](int i) { p[i] = static_cast<std::uint16_t>(native); });
        break;
      }
      case 8:
        std::memset(row + area.left, static_cast<int>(native & 0xFF), static_cast<std::size_t>(count));
        break;
      default:
        for (int x = area.left; x < area.right; ++x) StoreNative(view, row, x, native);
        break;
    }
  }
}

HDC CreateSurfaceDc(const Surface& surface) {
  DcObject dc;
  dc.memory = false;
  dc.surface = surface;
  dc.view = SurfaceView(surface);
  return static_cast<HDC>(Objects().AddDc(dc));
}

}  // namespace gdi

using gdi::BitmapObject;
using gdi::DcObject;

HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (dc && !gdi::FindDc(dc)) return nullptr;
  DcObject memory;
  memory.bitmap = gdi::Objects().StockBitmap();
  memory.view = gdi::FindBitmap(memory.bitmap)->View();
  return static_cast<HDC>(gdi::Objects().AddDc(memory));
}

// Always 32 bits per pixel, whatever the DC holds: the back buffer must take
// every picture format at full colour.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!gdi::FindDc(dc)) return nullptr;
  auto bitmap = gdi::MakeBitmap(width, height, 32, true);
  if (!bitmap) {
    layer::Trace("CreateCompatibleBitmap: refused a %d x %d bitmap", width, height);
    return nullptr;
  }
  return static_cast<HBITMAP>(gdi::Objects().AddBitmap(std::move(bitmap)));
}

namespace {

HBITMAP RefusePicture(const BITMAPINFOHEADER& header, const char* why) {
  layer::Trace("CreateDIBSection: refused a %ld x %ld picture of %u bits: %s",
               static_cast<long>(header.biWidth), static_cast<long>(header.biHeight), header.biBitCount, why);
  return nullptr;
}

}  // namespace

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    layer::Trace("CreateDIBSection: no description, or a palette or section it does not take");
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // The colour table starts right after the header, so only header sizes
  // Windows defines are believed (info, V4 and V5 headers and their cousins).
  switch (header.biSize) {
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
      break;
    default:
      return RefusePicture(header, "unknown header size");
  }
  if (header.biCompression != BI_RGB) return RefusePicture(header, "compressed");
  const int depth = header.biBitCount;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return RefusePicture(header, "unsupported depth");
  const long long height = header.biHeight;
  auto bitmap = gdi::MakeBitmap(header.biWidth, height < 0 ? -height : height, depth, height < 0);
  if (!bitmap) return RefusePicture(header, "too large, or no memory");
  if (depth == 8) {
    // Zero means a full table; more than 256 entries cannot be indexed.
    const int count =
        header.biClrUsed == 0 || header.biClrUsed > 256 ? 256 : static_cast<int>(header.biClrUsed);
    bitmap->colorCount = count;
    std::memcpy(bitmap->colors.data(), reinterpret_cast<const BYTE*>(info) + header.biSize,
                static_cast<std::size_t>(count) * sizeof(RGBQUAD));
    for (int i = 0; i < count; ++i) {
      const RGBQUAD& c = bitmap->colors[static_cast<std::size_t>(i)];
      bitmap->palette[static_cast<std::size_t>(i)] =
          static_cast<std::uint32_t>(c.rgbRed) << 16 | c.rgbGreen << 8 | c.rgbBlue;
    }
  }
  void* memory = bitmap->Bits();
  HBITMAP handle = static_cast<HBITMAP>(gdi::Objects().AddBitmap(std::move(bitmap)));
  if (bits) *bits = memory;
  return handle;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  DcObject* target = gdi::FindDc(dc);
  if (!target || !target->memory) return nullptr;
  BitmapObject* bitmap = gdi::FindBitmap(object);
  if (!bitmap) return nullptr;
  HBITMAP previous = target->bitmap;
  if (previous == object) return previous;
  // As on Windows, a bitmap lives in one DC at a time.
  if (bitmap->selectedInto) return nullptr;
  if (BitmapObject* old = gdi::FindBitmap(previous); old && !old->stock) old->selectedInto = nullptr;
  target->bitmap = static_cast<HBITMAP>(object);
  target->view = bitmap->View();
  if (!bitmap->stock) bitmap->selectedInto = dc;
  return previous;
}

// The table of the section selected into a memory DC; 0 entries for a
// picture without one.
UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  const DcObject* object = gdi::FindDc(dc);
  if (!object || !object->memory || !colors) return 0;
  const BitmapObject* bitmap = gdi::FindBitmap(object->bitmap);
  if (!bitmap || start >= static_cast<UINT>(bitmap->colorCount)) return 0;
  const UINT copied = std::min(count, static_cast<UINT>(bitmap->colorCount) - start);
  std::copy_n(bitmap->colors.begin() + start, copied, colors);
  return copied;
}

BOOL WINAPI DeleteDC(HDC dc) {
  gdi::Slot* slot = gdi::Objects().Find(dc, gdi::Kind::Dc);
  if (!slot) return FALSE;
  if (BitmapObject* bitmap = gdi::FindBitmap(slot->dc->bitmap); bitmap && !bitmap->stock)
    bitmap->selectedInto = nullptr;
  gdi::Objects().Remove(slot);
  return TRUE;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  gdi::Registry& objects = gdi::Objects();
  switch (objects.KindOf(object)) {
    case gdi::Kind::Bitmap: {
      gdi::Slot* slot = objects.Find(object, gdi::Kind::Bitmap);
      if (slot->bitmap->stock) return TRUE;
      // Deleting a selected bitmap would leave its DC drawing into freed memory.
      if (slot->bitmap->selectedInto) return FALSE;
      objects.Remove(slot);
      return TRUE;
    }
    case gdi::Kind::Brush:
      objects.Remove(objects.Find(object, gdi::Kind::Brush));
      return TRUE;
    default:
      if (object) layer::Trace("DeleteObject: invalid handle %p", object);
      return FALSE;
  }
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(gdi::Objects().AddBrush(color & 0xFFFFFF));
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  const gdi::PixelView* view = gdi::ViewOf(dc);
  if (!view || x < 0 || y < 0 || x >= view->width || y >= view->height) return CLR_INVALID;
  return gdi::ColorOfNative(*view, gdi::ReadNative(*view, view->Row(y), x));
}

// Returns the colour the pixel actually got, which a 16- or 8-bit picture may
// only approximate.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  const gdi::PixelView* view = gdi::ViewOf(dc);
  if (!view || x < 0 || y < 0 || x >= view->width || y >= view->height) return CLR_INVALID;
  const std::uint32_t native = gdi::NativeColor(*view, color);
  if (host::Installed().DrawingWanted()) gdi::StoreNative(*view, view->Row(y), x, native);
  return gdi::ColorOfNative(*view, native);
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  COLORREF color;
  if (brush == reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1))) {
    color = gdi::systemWindowColor;
  } else if (const gdi::Slot* slot = gdi::Objects().Find(brush, gdi::Kind::Brush)) {
    color = slot->brushColor;
  } else {
    return 0;
  }
  const gdi::PixelView* view = gdi::ViewOf(dc);
  if (!view) return 0;
  const gdi::Clip area =
      gdi::Intersect(gdi::BoundsOf(*view), {rect->left, rect->top, rect->right, rect->bottom});
  if (host::Installed().DrawingWanted()) gdi::FillNative(*view, area, gdi::NativeColor(*view, color));
  return 1;
}

int WINAPI SetBkMode(HDC dc, int mode) {
  DcObject* object = gdi::FindDc(dc);
  if (!object || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = object->bkMode;
  object->bkMode = mode;
  return previous;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  DcObject* object = gdi::FindDc(dc);
  if (!object) return CLR_INVALID;
  const COLORREF previous = object->textColor;
  object->textColor = color & 0xFFFFFF;
  return previous;
}
