/*
 * Fits a picture into an area at a whole-number scale, copies its pixels there and maps window
 * coordinates back to picture pixels. FitPicture makes the Placement that CopyScaled and
 * WindowToPicture take, so both must be given the same one for a click to land on the pixel drawn
 * there. The environment is read again at each request for a scale or fullscreen.
 */
#include "platform/sdl/sdl_scale_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sdlhost {
namespace {

// X11 and SDL refuse windows wider or taller than this.
constexpr int maxWindowSide = 16384;

// Rounds down where C++ division truncates toward zero: -1 by 3 gives -1, not 0. The divisor must
// be positive.
int FloorDivide(int value, int divisor) {
  int quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

Placement FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  Placement placement;
  placement.width = pictureWidth;
  placement.height = pictureHeight;
  if (pictureWidth <= 0 || pictureHeight <= 0) return placement;
  // A 640x480 picture in 1920x1080 gets min(3, 2) = 2, at x 320 and y 60. In a smaller area the
  // factor stays 1 and the offsets can turn negative.
  placement.factor = std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
  placement.x = (areaWidth - pictureWidth * placement.factor) / 2;
  placement.y = (areaHeight - pictureHeight * placement.factor) / 2;
  return placement;
}

int RequestedScale(int pictureWidth, int pictureHeight) {
  const char* text = std::getenv("VANTOREL_SCALE");
  if (!text || !*text) return 0;
  // The 1 keeps an empty picture from dividing by zero.
  const int largest = maxWindowSide / std::max({pictureWidth, pictureHeight, 1});
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // strtol would accept leading spaces or a sign, so the first character must be a digit; errno
  // catches overflow.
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

void CopyScaled(const std::uint32_t* pixels, const Placement& placement, SDL_Surface* surface) {
  const int factor = placement.factor;
  const int width = placement.width;
  const int height = placement.height;
  // Nothing below clips, so a picture that does not fit whole is not drawn at all.
  if (placement.x < 0 || placement.y < 0 || placement.x + width * factor > surface->w ||
      placement.y + height * factor > surface->h)
    return;
  auto* base = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(placement.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(placement.x) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * factor * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * width;
    auto* first = base + static_cast<std::ptrdiff_t>(y) * factor * surface->pitch;
    if (factor == 1) {
      std::memcpy(first, in, rowBytes);
      continue;
    }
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

// Points in the margins go to the nearest edge pixel.
void WindowToPicture(const Placement& placement, int* x, int* y) {
  *x = std::clamp(FloorDivide(*x - placement.x, placement.factor), 0, std::max(placement.width - 1, 0));
  *y = std::clamp(FloorDivide(*y - placement.y, placement.factor), 0, std::max(placement.height - 1, 0));
}

}  // namespace sdlhost
