// How the picture sits in the window: as large as the window allows with its
// shape kept, centred on black. It is first enlarged by the largest whole
// factor that fits (each pixel a square, copied directly), and the rest of
// the way, up or down, filtered linearly, so edges stay sharp and pixels even.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdlhost {

struct Placement {
  int factor = 1;  // the whole factor the picture is enlarged by first
  int x = 0;       // the shown picture's top left corner in the window
  int y = 0;
  int shownWidth = 0;  // its size in the window
  int shownHeight = 0;
  int width = 0;  // the picture's own size
  int height = 0;

  // Shown at exactly the whole factor: one copy, no filtering.
  bool Whole() const { return shownWidth == width * factor && shownHeight == height * factor; }
};

// Where the picture goes in an area. With wholeOnly the picture keeps to a
// whole factor wherever at least its own size fits; an area smaller than the
// picture always gets it scaled down, never cropped.
Placement FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, bool wholeOnly);

// The window factor asked for by VANTOREL_SCALE, or 0 when it is not set
// (or not a whole number from 1 to the largest a window may be, which is
// said once on stderr).
int RequestedScale(int pictureWidth, int pictureHeight);
// Whether VANTOREL_FULLSCREEN asks to start fullscreen.
bool RequestedFullscreen();
// Whether VANTOREL_INTEGER asks for whole factors only.
bool RequestedWholeFactors();

// The window's client size for a picture on a screen whose usable area is
// given (0 x 0 when unknown): the requested factor, else 2 where a doubled
// window fits, else 1; brought down to what fits, which a requested factor
// says in one line on stderr.
void ChooseWindowSize(int pictureWidth, int pictureHeight, int usableWidth, int usableHeight, int* width,
                      int* height);

// Copies the picture (0x00RRGGBB, pitch = width) into a 32-bit XRGB or ARGB
// surface at the placement's corner, each pixel a factor x factor square.
void CopyScaled(const std::uint32_t* pixels, const Placement& placement, SDL_Surface* surface);

// A point of the window in the picture's own terms, held inside the picture.
void WindowToPicture(const Placement& placement, int* x, int* y);

}  // namespace sdlhost
