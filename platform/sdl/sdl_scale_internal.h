// How the picture sits in the window: a whole factor, nearest neighbour,
// centred on black when the window is larger (fullscreen).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdlhost {

struct Placement {
  int factor = 1;
  int x = 0;  // the picture's top left corner in the window
  int y = 0;
  int width = 0;  // the picture's size before scaling
  int height = 0;
};

// The largest whole factor at which the picture fits the area (at least 1),
// centred in it.
Placement FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// The window factor asked for by VANTOREL_SCALE, or 0 when it is not set
// (or not a whole number from 1 to the largest a window may be, which is
// said once on stderr).
int RequestedScale(int pictureWidth, int pictureHeight);
// Whether VANTOREL_FULLSCREEN asks to start fullscreen.
bool RequestedFullscreen();

// Copies the picture (0x00RRGGBB, pitch = width) into a 32-bit XRGB or ARGB
// surface at the placement, each pixel a factor × factor square.
void CopyScaled(const std::uint32_t* pixels, const Placement& placement, SDL_Surface* surface);

// A point of the window in the picture's own terms, held inside the picture.
void WindowToPicture(const Placement& placement, int* x, int* y);

}  // namespace sdlhost
