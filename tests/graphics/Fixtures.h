// Bitmap resources built in memory. Shared by the framework's tests.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/resource_module.h"
#include "platform/win32.h"
#include "tests/support/Rect.h"
#include "tests/support/Surface.h"

namespace fixtures {

inline int RowBytes(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// A packed device-independent bitmap as a resource compiler stores it: the
// header, the colour table, then bottom-up pixel rows.
struct Dib {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> table;
  std::vector<BYTE> pixels;

  Dib(int width, int height, int bitCount, std::vector<RGBQUAD> colors = {})
      : header(testsupport::InfoHeader(width, height, bitCount)), table(std::move(colors)) {
    header.biSizeImage = static_cast<DWORD>(RowBytes(width, bitCount) * height);
    header.biClrUsed = static_cast<DWORD>(table.size());
    pixels.assign(header.biSizeImage, 0);
  }

  // (x, y) counted from the top, as the picture is seen.
  BYTE* At(int x, int y) {
    int row = header.biHeight - 1 - y;
    return &pixels[row * RowBytes(header.biWidth, header.biBitCount) + x * header.biBitCount / 8];
  }
  void SetIndex(int x, int y, BYTE index) { *At(x, y) = index; }
  void SetRgb(int x, int y, COLORREF color) {
    BYTE* p = At(x, y);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
  }

  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes(sizeof(header));
    std::memcpy(bytes.data(), &header, sizeof(header));
    for (const RGBQUAD& entry : table) {
      const BYTE* p = reinterpret_cast<const BYTE*>(&entry);
      bytes.insert(bytes.end(), p, p + sizeof(entry));
    }
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
  }
};

using testsupport::Quad;

// A module whose only resources are the bitmaps added to it.
class ResourceFixture {
 public:
  void AddBitmap(WORD id, std::vector<BYTE> bytes) {
    data_.push_back(std::make_unique<std::vector<BYTE>>(std::move(bytes)));
    const std::vector<BYTE>& stored = *data_.back();
    entries_.push_back(ResourceEntry{nullptr, 2, id, 1033, stored.data(), static_cast<DWORD>(stored.size())});
    module_ = ResourceModule{entries_.data(), entries_.size()};
  }
  HINSTANCE Instance() { return ModuleHandle(module_); }

 private:
  std::vector<std::unique_ptr<std::vector<BYTE>>> data_;
  std::vector<ResourceEntry> entries_;
  ResourceModule module_{nullptr, 0};
};

}  // namespace fixtures
