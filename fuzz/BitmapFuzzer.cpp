// Bitmap::LoadFromResource on arbitrary resource bytes.
//
// The input is the whole RT_BITMAP resource, held in exactly as many bytes as
// it has, so any read past its end is caught. A picture that loads is drawn
// whole and frame by frame, with the key colour and without, into a 32-bit
// section; a frame one past the last lies beyond the right edge and must draw
// nothing and read nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graphics/Bitmap.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "tests/support/Surface.h"

namespace {

constexpr WORD bitmapId = 2000;
constexpr int targetWidth = 160;
constexpr int targetHeight = 120;
constexpr COLORREF magenta = 0xFF00FF;

// One drawing target for the whole run, so every input pays only for its own
// picture.
HDC DrawingTarget() {
  static const testsupport::Surface target(targetWidth, -targetHeight, 32);
  if (!target) std::abort();
  return target.dc();
}

void PaintEveryWay(const Bitmap& bitmap, HDC dc) {
  for (BOOL transparent : {FALSE, TRUE}) {
    bitmap.Paint(dc, 0, 0, transparent, magenta);
    bitmap.Paint(dc, -bitmap.width / 2, targetHeight - bitmap.height / 2, transparent, magenta);
    // The frame counts of the game's animated pictures, and one frame more
    // than fits, as a play-once sprite asks for on its last step.
    for (int frames : {1, 3, 6, 7, 8, 9}) {
      int frameWidth = bitmap.width / frames;
      if (frameWidth <= 0) continue;
      for (int frame = 0; frame <= frames; ++frame) {
        bitmap.PaintPart(dc, 10, 10, frame * frameWidth, 0, frameWidth, bitmap.height, transparent, magenta);
      }
    }
    // A part reaching past the bottom and one starting above the top.
    bitmap.PaintPart(dc, 5, 5, 1, bitmap.height / 2, bitmap.width, bitmap.height, transparent, magenta);
    bitmap.PaintPart(dc, 5, 5, 0, -3, bitmap.width, 6, transparent, magenta);
  }
}

// Whether the picture would take a section of many megabytes. Making one is
// legal but costs most of a run in zeroing memory; the layer's tests cover
// its size limits, so the fuzzer spends its time on headers and drawing.
bool AsksForAHugeSection(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  const std::int64_t width = header.biWidth;
  const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
  // Larger sides are refused before anything is made.
  if (width <= 0 || width > 32768 || height > 32768) return false;
  const std::int64_t rowBytes = (width * header.biBitCount + 31) / 32 * 4;
  return rowBytes * height > (std::int64_t{4} << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > UINT32_MAX || AsksForAHugeSection(data, size)) return 0;
  const ResourceEntry entry{nullptr, 2, bitmapId, 1033, data, static_cast<DWORD>(size)};
  const ResourceModule module{&entry, 1};
  const HINSTANCE instance = ModuleHandle(module);
  HDC dc = DrawingTarget();

  Bitmap bitmap(dc, bitmapId, instance);
  if (bitmap.handle != nullptr) {
    PaintEveryWay(bitmap, dc);
    // A reload replaces the picture; a failed one leaves the Bitmap empty.
    if (!bitmap.LoadFromResource(dc, bitmapId, instance) && bitmap.handle != nullptr) std::abort();
    if (bitmap.LoadFromResource(dc, bitmapId + 1, instance) || bitmap.handle != nullptr) std::abort();
    PaintEveryWay(bitmap, dc);
  }
  return 0;
}
