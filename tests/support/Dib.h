// A DIB section of any format in its own memory DC, whose raw pixels a test
// sets and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"
#include "tests/support/Surface.h"

namespace testsupport {

// Pixels are addressed with row 0 at the top whatever the memory order,
// computed here from the header's rules rather than asked of the layer.
class Dib : public Surface {
 public:
  Dib(int width, int height, int bitsPerPixel, const std::vector<RGBQUAD>& colors = {}, bool topDown = false)
      : Surface(width, topDown ? -height : height, bitsPerPixel, colors),
        width_(width),
        height_(height),
        bitsPerPixel_(bitsPerPixel),
        topDown_(topDown) {}

  std::size_t RowBytes() const { return static_cast<std::size_t>((width_ * bitsPerPixel_ + 31) / 32 * 4); }
  std::uint8_t* At(int x, int y) const {
    const int memoryRow = topDown_ ? y : height_ - 1 - y;
    return static_cast<std::uint8_t*>(bits()) + RowBytes() * memoryRow + x * bitsPerPixel_ / 8;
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
};

}  // namespace testsupport
