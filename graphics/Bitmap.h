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

 private:
  COLORREF KeyFor(HDC memory, COLORREF keyColor) const;

  // The last key drawn with and the colour it names in this picture: finding
  // it scans the colour table, which never changes once the picture is made,
  // and the game draws every sprite with the same key every frame.
  mutable HBITMAP keyPicture_ = nullptr;
  mutable COLORREF key_ = 0;
  mutable COLORREF pictureKey_ = 0;
};
