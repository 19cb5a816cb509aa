/*
 * Paints the bottom layer from the bitmap if set, otherwise as a filled rectangle; stepping does
 * nothing here.
 */
#include "graphics/Background.h"

#include "graphics/Bitmap.h"

Background::Background(int width, int height, COLORREF color)
    : width(width), height(height), color(color), bitmap(nullptr) {}

Background::~Background() = default;

void Background::Step() {}

void Background::Paint(HDC dc) {
  if (bitmap != nullptr) {
    bitmap->Paint(dc, 0, 0, FALSE, RGB(255, 0, 255));
    return;
  }
  RECT area;
  SetRect(&area, 0, 0, width, height);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &area, brush);
  // A brush is made per paint, so keeping it would leak one each time.
  DeleteObject(brush);
}
