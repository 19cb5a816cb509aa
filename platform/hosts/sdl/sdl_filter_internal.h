// The picture scaled to a size that is no whole multiple of it: "sharp
// bilinear". Each pixel is first thought of as a factor x factor square (the
// placement's whole factor), which is then filtered linearly to the shown
// size, so a pixel's inside stays its own colour and only its edges blend.
// Without a whole factor (a window smaller than the picture) it is plain
// linear filtering.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/hosts/sdl/sdl_scale_internal.h"

namespace sdlhost {

// For each shown column or row: the picture's pixel it starts from and the
// weight (0 to 256) of the next one.
struct FilterAxis {
  std::vector<int> from;
  std::vector<std::uint16_t> weight;
};

struct Filter {
  FilterAxis columns;
  FilterAxis rows;
  // Picture rows already widened to the shown width, and which rows they are.
  std::vector<std::uint32_t> upper;
  std::vector<std::uint32_t> lower;
  int upperRow = -1;
  int lowerRow = -1;
};

// The taps for a placement; made again whenever the placement changes.
Filter MakeFilter(const Placement& placement);

// Writes the picture (0x00RRGGBB, pitch = width) into a 32-bit XRGB or ARGB
// surface at the placement, at its shown size.
void FilterScaled(const std::uint32_t* pixels, const Placement& placement, Filter& filter,
                  SDL_Surface* surface);

}  // namespace sdlhost
