// One picture from a bitmap resource, held as a device-independent section
// and drawn whole or in part, opaque or with a key colour left out.
#pragma once

#include "platform/win32.h"

class Bitmap {
 public:
  Bitmap(HDC dc, WORD resourceId, HINSTANCE instance);
  virtual ~Bitmap();

  BOOL LoadFromResource(HDC dc, WORD resourceId, HINSTANCE instance);
  void Release();
  void Paint(HDC dc, int x, int y, BOOL transparent, COLORREF keyColor) const;
  void PaintPart(HDC dc, int x, int y, int sourceX, int sourceY, int partWidth, int partHeight,
                 BOOL transparent, COLORREF keyColor) const;

  HBITMAP handle;
  int width;
  int height;
};
