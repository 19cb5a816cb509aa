// What the scene is painted on first: a plain colour (or a picture).
#pragma once

#include "platform/win32.h"

class Bitmap;

class Background {
 public:
  Background(int width, int height, COLORREF color);
  virtual ~Background();
  virtual void Step();
  virtual void Paint(HDC dc);

  int width;
  int height;
  COLORREF color;
  Bitmap* bitmap;  // not owned; painted instead of the fill when set
};
