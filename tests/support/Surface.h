// A picture selected into a memory DC of its own, freed with it: the one way
// the tests, benchmarks, fuzzers and the scenes program make something to draw
// into or from. Written against the Windows API alone, so the scenes
// program's Windows build uses it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace testsupport {

inline RGBQUAD Quad(int r, int g, int b) {
  return {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// The header of an uncompressed picture; a negative height stores the rows top-down.
inline BITMAPINFOHEADER InfoHeader(int width, int height, int bitsPerPixel) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  return header;
}

// The description CreateDIBSection takes: the header, then the colour table.
inline std::vector<std::uint8_t> MakeInfo(int width, int height, int bitsPerPixel,
                                          const std::vector<RGBQUAD>& colors, DWORD clrUsed) {
  std::vector<std::uint8_t> bytes(sizeof(BITMAPINFOHEADER) + colors.size() * sizeof(RGBQUAD));
  BITMAPINFOHEADER header = InfoHeader(width, height, bitsPerPixel);
  header.biClrUsed = clrUsed;
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!colors.empty())
    std::memcpy(bytes.data() + sizeof header, colors.data(), colors.size() * sizeof(RGBQUAD));
  return bytes;
}

class Surface {
 public:
  // A DIB section as `info` describes it, zero-filled.
  explicit Surface(const BITMAPINFO* info) : dc_(CreateCompatibleDC(nullptr)), owned_(true) {
    picture_ = CreateDIBSection(dc_, info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    Select();
  }
  // A DIB section of the given format with `colors` as its table; a negative
  // height stores the rows top-down.
  Surface(int width, int height, int bitsPerPixel, const std::vector<RGBQUAD>& colors = {})
      : Surface(reinterpret_cast<const BITMAPINFO*>(
            MakeInfo(width, height, bitsPerPixel, colors, static_cast<DWORD>(colors.size())).data())) {}

  // A picture in the format of `device` (of the DC itself when null), as the
  // game makes its back buffer.
  static Surface Compatible(int width, int height, HDC device = nullptr) {
    return Surface(CreateCompatibleDC(device), device, width, height);
  }
  // Someone else's picture, selected to be drawn from or into; it must
  // outlive the surface.
  static Surface Around(HBITMAP picture) { return Surface(CreateCompatibleDC(nullptr), picture); }

  ~Surface() {
    if (replaced_) SelectObject(dc_, replaced_);
    if (dc_) DeleteDC(dc_);
    if (owned_ && picture_) DeleteObject(picture_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Whether the DC was made and holds its picture.
  explicit operator bool() const { return dc_ && picture_ && replaced_; }
  HDC dc() const { return dc_; }
  HBITMAP handle() const { return picture_; }
  // A DIB section's pixels, in its own row order; null for other pictures.
  void* bits() const { return bits_; }

 private:
  Surface(HDC dc, HDC device, int width, int height) : dc_(dc), owned_(true) {
    picture_ = CreateCompatibleBitmap(device ? device : dc_, width, height);
    Select();
  }
  Surface(HDC dc, HBITMAP borrowed) : dc_(dc), picture_(borrowed), owned_(false) { Select(); }

  void Select() {
    if (dc_ && picture_) replaced_ = SelectObject(dc_, picture_);
  }

  HDC dc_ = nullptr;
  HBITMAP picture_ = nullptr;
  bool owned_;
  void* bits_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
};

}  // namespace testsupport
