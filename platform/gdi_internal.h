// What the window side of the layer needs from the drawing side.
//
// A window owns its client pixels; GetDC and BeginPaint wrap them in a device
// context whose drawing lands there directly, and ReleaseDC/EndPaint delete it
// again before the host shows the surface.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace gdi {

// A window's client pixels: 32-bit 0x00RRGGBB, rows top-down, pitch = width. Owned by the window.
struct Surface {
  std::uint32_t* pixels;
  int width;
  int height;
};

// A device context whose drawing lands straight in the surface (what GetDC/BeginPaint return).
// DeleteDC frees it; the surface is not owned.
HDC CreateSurfaceDc(const Surface& surface);

}  // namespace gdi
