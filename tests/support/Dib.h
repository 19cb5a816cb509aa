// A DIB section selected into its own memory DC, whose raw pixels a test sets
// and reads, and the description CreateDIBSection takes for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace testsupport {

inline RGBQUAD Quad(int r, int g, int b) {
  return {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

inline std::vector<std::uint8_t> MakeInfo(int width, int height, int bitsPerPixel,
                                          const std::vector<RGBQUAD>& colors, DWORD clrUsed) {
  std::vector<std::uint8_t> bytes(sizeof(BITMAPINFOHEADER) + colors.size() * sizeof(RGBQUAD));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  header.biClrUsed = clrUsed;
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!colors.empty())
    std::memcpy(bytes.data() + sizeof header, colors.data(), colors.size() * sizeof(RGBQUAD));
  return bytes;
}

// A DIB section selected into its own memory DC. Pixels are addressed with
// row 0 at the top whatever the memory order, computed here from the
// header's rules rather than asked of the layer.
class Dib {
 public:
  Dib(int width, int height, int bitsPerPixel, std::vector<RGBQUAD> colors = {}, bool topDown = false)
      : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), topDown_(topDown) {
    const auto info =
        MakeInfo(width, topDown ? -height : height, bitsPerPixel, colors, static_cast<DWORD>(colors.size()));
    handle_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                               &bits_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, handle_);
  }
  ~Dib() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(handle_);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP handle() const { return handle_; }
  void* bits() const { return bits_; }
  std::size_t RowBytes() const { return static_cast<std::size_t>((width_ * bitsPerPixel_ + 31) / 32 * 4); }
  std::uint8_t* At(int x, int y) const {
    const int memoryRow = topDown_ ? y : height_ - 1 - y;
    return static_cast<std::uint8_t*>(bits_) + RowBytes() * memoryRow + x * bitsPerPixel_ / 8;
  }
  void Set(int x, int y, std::uint32_t raw) const { std::memcpy(At(x, y), &raw, bitsPerPixel_ / 8); }
  std::uint32_t Raw(int x, int y) const {
    std::uint32_t raw = 0;
    std::memcpy(&raw, At(x, y), bitsPerPixel_ / 8);
    return raw;
  }
  void Fill(std::uint32_t raw) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Set(x, y, raw);
  }

 private:
  int width_, height_, bitsPerPixel_;
  bool topDown_;
  HBITMAP handle_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace testsupport
