// A 32-bit memory drawing surface filled with one colour, set up for white
// text on a transparent background as the scene writes it, whose pixels a
// test reads back.
#pragma once

#include "platform/win32.h"
#include "tests/support/Surface.h"

namespace testsupport {

class Canvas : public Surface {
 public:
  // The client area's size unless told otherwise.
  explicit Canvas(COLORREF fill = RGB(0, 0, 0)) : Canvas(1000, 700, fill) {}
  Canvas(int width, int height, COLORREF fill) : Surface(width, height, 32), width_(width), height_(height) {
    SetBkMode(dc(), TRANSPARENT);
    SetTextColor(dc(), RGB(255, 255, 255));
    Fill(fill);
  }

  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(COLORREF color) {
    RECT all{0, 0, width_, height_};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc(), &all, brush);
    DeleteObject(brush);
  }
  COLORREF Pixel(int x, int y) const { return GetPixel(dc(), x, y); }
  // How many pixels differ from `color`.
  int CountNot(COLORREF color) const {
    int count = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) count += Pixel(x, y) != color;
    return count;
  }
  // DrawTextA with the canvas's text settings; answers the text's height.
  int Text(const char* text, RECT box, UINT format, int length = -1) {
    return DrawTextA(dc(), text, length, &box, format);
  }

 private:
  int width_;
  int height_;
};

}  // namespace testsupport
