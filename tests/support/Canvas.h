// A 32-bit memory drawing surface filled with one colour, set up for white
// text on a transparent background as the scene writes it, whose pixels a
// test reads back.
#pragma once

#include "platform/win32.h"

namespace testsupport {

class Canvas {
 public:
  // The client area's size unless told otherwise.
  explicit Canvas(COLORREF fill = RGB(0, 0, 0)) : Canvas(1000, 700, fill) {}
  Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    surface_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    replaced_ = SelectObject(dc_, surface_);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, replaced_);
    DeleteObject(surface_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  HDC dc() const { return dc_; }

  void Fill(COLORREF color) {
    RECT all{0, 0, width_, height_};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  COLORREF Pixel(int x, int y) const { return GetPixel(dc_, x, y); }
  // How many pixels differ from `color`.
  int CountNot(COLORREF color) const {
    int count = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) count += Pixel(x, y) != color;
    return count;
  }
  // DrawTextA with the canvas's text settings; answers the text's height.
  int Text(const char* text, RECT box, UINT format, int length = -1) {
    return DrawTextA(dc_, text, length, &box, format);
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP surface_ = nullptr;
  HGDIOBJ replaced_ = nullptr;
};

}  // namespace testsupport
