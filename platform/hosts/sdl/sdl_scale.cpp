/*
 * Holds the arithmetic between picture pixels and window pixels, and the reading of the player's
 * wishes from the environment. ChooseWindowSize works once per opened window, combining
 * RequestedScale with the screen's usable area. FitPicture then turns the surface's real size into
 * a Placement, which CopyScaled draws from and WindowToPicture inverts for points. No state is
 * kept here, so a Placement stays right only for the picture and surface sizes it was made from.
 */
#include "platform/hosts/sdl/sdl_scale_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sdlhost {
namespace {

// X11 and SDL refuse windows wider or taller than this.
constexpr int maxWindowSide = 16384;

}  // namespace

Placement FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, bool wholeOnly) {
  Placement placement;
  placement.width = pictureWidth;
  placement.height = pictureHeight;
  // With no area or no picture the shown size stays 0 x 0 and the factor 1, so nothing below
  // divides by zero.
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return placement;
  // This is 0 when the picture is larger than the area, in which case even wholeOnly falls through
  // to the shrinking branches. For 640 x 480 in 1920 x 1080 it is min(3, 2) = 2: wholeOnly shows
  // 1280 x 960 at (320, 60), otherwise the height limits and 1440 x 1080 goes to (240, 0).
  const int whole = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
  placement.factor = std::max(1, whole);
  if (wholeOnly && whole >= 1) {
    placement.shownWidth = pictureWidth * whole;
    placement.shownHeight = pictureHeight * whole;
  } else if (std::int64_t{areaWidth} * pictureHeight <= std::int64_t{areaHeight} * pictureWidth) {
    // Width is the tighter side. Adding half the divisor rounds to the nearest pixel, and the
    // minimum of 1 keeps a very flat picture from vanishing.
    placement.shownWidth = areaWidth;
    placement.shownHeight = static_cast<int>(std::max<std::int64_t>(
        1, (std::int64_t{areaWidth} * pictureHeight + pictureWidth / 2) / pictureWidth));
  } else {
    placement.shownHeight = areaHeight;
    placement.shownWidth = static_cast<int>(std::max<std::int64_t>(
        1, (std::int64_t{areaHeight} * pictureWidth + pictureHeight / 2) / pictureHeight));
  }
  placement.shownWidth = std::min(placement.shownWidth, areaWidth);
  placement.shownHeight = std::min(placement.shownHeight, areaHeight);
  placement.x = (areaWidth - placement.shownWidth) / 2;
  placement.y = (areaHeight - placement.shownHeight) / 2;
  return placement;
}

int RequestedScale(int pictureWidth, int pictureHeight) {
  const char* text = std::getenv("VANTOREL_SCALE");
  if (!text || !*text) return 0;
  // For 640 x 480 this is 16384 / 640 = 25.
  const int largest = maxWindowSide / std::max({pictureWidth, pictureHeight, 1});
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // strtol alone would accept leading blanks, a sign or trailing text; the digit and end tests
  // refuse " 2", "+2" and "2x", and errno catches overflow.
  if (errno == 0 && *end == '\0' && std::isdigit(static_cast<unsigned char>(*text)) && value >= 1 &&
      value <= largest)
    return static_cast<int>(value);
  std::fprintf(stderr, "%s: VANTOREL_SCALE=%s is not a whole number from 1 to %d; using the default\n",
               program_invocation_short_name, text, largest);
  return 0;
}

bool RequestedFullscreen() {
  const char* text = std::getenv("VANTOREL_FULLSCREEN");
  return text && std::strcmp(text, "1") == 0;
}

bool RequestedWholeFactors() {
  const char* text = std::getenv("VANTOREL_INTEGER");
  return text && std::strcmp(text, "1") == 0;
}

void ChooseWindowSize(int pictureWidth, int pictureHeight, int usableWidth, int usableHeight, int* width,
                      int* height) {
  pictureWidth = std::max(pictureWidth, 1);
  pictureHeight = std::max(pictureHeight, 1);
  const int requested = RequestedScale(pictureWidth, pictureHeight);
  const bool known = usableWidth > 0 && usableHeight > 0;
  // On an unknown screen this is 1, so the default stays at 1 and a requested factor is used
  // unreduced.
  const int fits = known ? std::min(usableWidth / pictureWidth, usableHeight / pictureHeight) : 1;
  int scale = requested ? requested : (fits >= 2 ? 2 : 1);
  *width = pictureWidth * scale;
  *height = pictureHeight * scale;
  if (!known || scale <= fits) return;
  if (fits >= 1) {
    *width = pictureWidth * fits;
    *height = pictureHeight * fits;
  } else {
    // Not even the picture's own size fits: the largest window of its shape that does.
    const Placement shrunk = FitPicture(pictureWidth, pictureHeight, usableWidth, usableHeight, false);
    *width = shrunk.shownWidth;
    *height = shrunk.shownHeight;
  }
  if (requested)
    std::fprintf(stderr,
                 "%s: VANTOREL_SCALE=%d does not fit the screen's %d x %d; showing the game at %d x %d\n",
                 program_invocation_short_name, requested, usableWidth, usableHeight, *width, *height);
}

void CopyScaled(const std::uint32_t* pixels, const Placement& placement, SDL_Surface* surface) {
  const int factor = placement.factor;
  const int width = placement.width;
  const int height = placement.height;
  // The check uses the enlarged size, not the shown one: a picture that had to be shrunk has
  // factor 1, overruns the surface and is not drawn.
  if (placement.x < 0 || placement.y < 0 || placement.x + width * factor > surface->w ||
      placement.y + height * factor > surface->h)
    return;
  auto* base = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(placement.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(placement.x) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * factor * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * width;
    // Rows advance by the surface's pitch in bytes, which may be more than its visible width.
    auto* first = base + static_cast<std::ptrdiff_t>(y) * factor * surface->pitch;
    if (factor == 1) {
      std::memcpy(first, in, rowBytes);
      continue;
    }
    // Only the first row of each square is built pixel by pixel: at factor 3, A B becomes AAABBB,
    // then is copied to the two rows below.
    auto* out = reinterpret_cast<std::uint32_t*>(first);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = in[x];
      for (int k = 0; k < factor; ++k) *out++ = pixel;
    }
    // The other rows of the square are the first one again.
    for (int k = 1; k < factor; ++k)
      std::memcpy(first + static_cast<std::ptrdiff_t>(k) * surface->pitch, first, rowBytes);
  }
}

void WindowToPicture(const Placement& placement, int* x, int* y) {
  const auto inPicture = [](int at, int corner, int shown, int size) {
    if (shown <= 0 || size <= 0) return 0;
    const std::int64_t scaled = (std::int64_t{at} - corner) * size;
    // Rounds down for negative offsets too, where plain division would round towards zero. With
    // 640 pixels shown 1440 wide from 240, window x 960 gives 720 * 640 / 1440 = 320; x 1700 gives
    // 648, held to 639.
    const std::int64_t pixel = scaled >= 0 ? scaled / shown : -((-scaled + shown - 1) / shown);
    return static_cast<int>(std::clamp<std::int64_t>(pixel, 0, size - 1));
  };
  *x = inPicture(*x, placement.x, placement.shownWidth, placement.width);
  *y = inPicture(*y, placement.y, placement.shownHeight, placement.height);
}

}  // namespace sdlhost
