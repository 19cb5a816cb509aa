// The window on screen: an SDL window whose own surface receives each finished
// picture, scaled by a whole factor in one copy, or through a linear filter
// where the window is not a whole multiple of it (fullscreen, a small screen).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_filter_internal.h"
#include "platform/hosts/sdl/sdl_host_internal.h"
#include "platform/hosts/sdl/sdl_scale_internal.h"

namespace {

struct Screen {
  SDL_Window* window = nullptr;
  // The surface the placement was made for; SDL makes a new one when the
  // window changes size.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  sdlhost::Placement placement;
  bool hasPicture = false;
  bool wholeOnly = false;
  // The window's size out of fullscreen, as chosen when it opened.
  int windowWidth = 0;
  int windowHeight = 0;
  // For a placement that is not a whole factor.
  sdlhost::Filter filter;
};
Screen screen;

// An icon set before the window exists is kept and given to it when it opens.
struct Icon {
  std::vector<std::uint32_t> argb;
  int width = 0;
  int height = 0;
};
Icon pendingIcon;

void ApplyIcon(const Icon& icon) {
  if (!screen.window || icon.argb.empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.argb.data()), icon.width, icon.height, 32,
      icon.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(screen.window, surface);
  SDL_FreeSurface(surface);
}

void DestroyScreen() {
  if (screen.window) SDL_DestroyWindow(screen.window);
  screen = Screen{};
}

void WindowSize(int pictureWidth, int pictureHeight, int* width, int* height) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  sdlhost::ChooseWindowSize(pictureWidth, pictureHeight, usable.w, usable.h, width, height);
}

// An indexed display (8 bits a pixel or fewer) would get an empty colour map
// from SDL and show every picture black; on X, SDL knows no format for it at
// all and cannot make the window's surface.
bool ShowsTooFewColours(SDL_Window* window) {
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN) return SDL_GetWindowSurface(window) == nullptr;
  return SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BITSPERPIXEL(format) < 15;
}

// The surface as it is now, with the black around the picture painted anew
// when it is not the one the placement was made for. Returns whether it was
// new, so the whole window must be shown.
bool PrepareSurface(int width, int height, SDL_Surface** surface) {
  *surface = SDL_GetWindowSurface(screen.window);
  if (!*surface) return false;
  if (*surface == screen.surface && (*surface)->w == screen.surfaceWidth &&
      (*surface)->h == screen.surfaceHeight && width == screen.placement.width &&
      height == screen.placement.height)
    return false;
  screen.surface = *surface;
  screen.surfaceWidth = (*surface)->w;
  screen.surfaceHeight = (*surface)->h;
  screen.placement = sdlhost::FitPicture(width, height, (*surface)->w, (*surface)->h, screen.wholeOnly);
  const bool filtered = !screen.placement.Whole() && screen.placement.factor > 1;
  screen.filter = filtered ? sdlhost::MakeFilter(screen.placement) : sdlhost::Filter{};
  SDL_FillRect(*surface, nullptr, 0);
  return true;
}

bool CopiesDirectly(const SDL_Surface* surface) {
  return surface->format->format == SDL_PIXELFORMAT_RGB888 ||
         surface->format->format == SDL_PIXELFORMAT_ARGB8888;
}

SDL_Rect Shown(const sdlhost::Placement& at) { return SDL_Rect{at.x, at.y, at.shownWidth, at.shownHeight}; }

// Any other window format: SDL converts and stretches.
void ConvertScaled(const std::uint32_t* pixels, SDL_Surface* surface) {
  const sdlhost::Placement& at = screen.placement;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels), at.width, at.height, 32,
      at.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_RGB888);
  if (!picture) return;
  SDL_Rect target = Shown(at);
  SDL_BlitScaled(picture, nullptr, surface, &target);
  SDL_FreeSurface(picture);
}

// Below a whole factor of two, sharp bilinear is plain linear filtering,
// which SDL does faster; it wants both surfaces in one format, and the
// picture's bytes serve as they are.
void LinearScaled(const std::uint32_t* pixels, SDL_Surface* surface) {
  const sdlhost::Placement& at = screen.placement;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels), at.width, at.height, 32,
      at.width * static_cast<int>(sizeof(std::uint32_t)), surface->format->format);
  if (!picture) return;
  SDL_Rect target = Shown(at);
  SDL_SoftStretchLinear(picture, nullptr, surface, &target);
  SDL_FreeSurface(picture);
}

// The part of the window to send to the display, inside both the surface and
// the window as SDL knows it: X refuses an update that reaches past the window.
SDL_Rect ClipToWindow(SDL_Rect rect, const SDL_Surface* surface) {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(screen.window, &w, &h);
  const SDL_Rect bounds{0, 0, std::min(w, surface->w), std::min(h, surface->h)};
  SDL_Rect clipped{0, 0, 0, 0};
  if (!SDL_IntersectRect(&rect, &bounds, &clipped)) return SDL_Rect{0, 0, 0, 0};
  return clipped;
}

// SDL falls back to drivers that draw nowhere (offscreen, dummy) when no
// display can be reached; a game window nobody can see is worse than a clear
// failure, so those run only when SDL_VIDEODRIVER asks for them.
bool DrawsNowhere(const char* driver) {
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

// libwayland prints its own complaint when it cannot even look for a
// compositor; do not ask it then.
bool WaylandReachable() {
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  return SDL_getenv("XDG_RUNTIME_DIR") || SDL_getenv("WAYLAND_SOCKET") || (display && display[0] == '/');
}

bool StartVideo(std::string* error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) {
    if (sdlhost::StartSubsystems(SDL_INIT_VIDEO)) return true;
    *error = SDL_GetError();
    return false;
  }
  error->clear();
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (!driver || DrawsNowhere(driver)) continue;
    if (SDL_strcasecmp(driver, "wayland") == 0 && !WaylandReachable()) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (sdlhost::StartSubsystems(SDL_INIT_VIDEO)) return true;
    if (error->empty()) *error = SDL_GetError();
  }
  if (error->empty()) *error = "no video driver";
  const char* display = SDL_getenv("DISPLAY");
  *error += display && *display ? std::string(" (DISPLAY=") + display + ")" : " (DISPLAY is not set)";
  return false;
}

bool Fail(const std::string& error, std::string* why) {
  std::string reason = "could not open a window: " + error;
  // The one line a person sees when the game cannot start on this machine.
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
  if (why) *why = reason;
  DestroyScreen();
  return false;
}

bool Fail(std::string* why) { return Fail(SDL_GetError(), why); }

}  // namespace

namespace sdlhost {

void ShowLastPicture() {
  if (!screen.window || !screen.hasPicture) return;
  SDL_Surface* surface = nullptr;
  // A new surface is blank: the layer paints the picture again on Expose.
  if (PrepareSurface(screen.placement.width, screen.placement.height, &surface)) screen.hasPicture = false;
  if (surface) SDL_UpdateWindowSurface(screen.window);
}

void ToggleFullscreen() {
  if (!screen.window) return;
  const bool full = (SDL_GetWindowFlags(screen.window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(screen.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!full) return;
  // A window that opened fullscreen has the screen's size as its own: out of
  // fullscreen it gets the size chosen for it, centred on the screen.
  SDL_SetWindowSize(screen.window, screen.windowWidth, screen.windowHeight);
  SDL_SetWindowPosition(screen.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void WindowToPicture(int* x, int* y) {
  if (screen.window) WindowToPicture(screen.placement, x, y);
}

}  // namespace sdlhost

namespace host {

bool OpenWindow(const char* title, int /*x*/, int /*y*/, int clientWidth, int clientHeight,
                std::string* why) {
  if (screen.window) CloseWindow();
  // Windows allows an empty client area; SDL wants a pixel at least.
  clientWidth = std::max(clientWidth, 1);
  clientHeight = std::max(clientHeight, 1);
  std::string error;
  if (!StartVideo(&error)) return Fail(error, why);
  // The position given is a Windows frame's; without that frame the honest
  // equivalent is to let SDL centre the client area.
  // Without a GPU (Xvfb, remote X) SDL's OpenGL framebuffer would run a
  // software rasteriser inside the game; X11's own (shared memory) costs one
  // copy. SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int width = 0;
  int height = 0;
  WindowSize(clientWidth, clientHeight, &width, &height);
  // Any size shows the whole picture, so the player may choose one.
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (sdlhost::RequestedFullscreen()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  screen.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, flags);
  if (!screen.window) return Fail(why);
  if (ShowsTooFewColours(screen.window))
    return Fail("the display cannot show the game's colours; it needs 16 or 24 bits a pixel", why);
  screen.wholeOnly = sdlhost::RequestedWholeFactors();
  screen.windowWidth = width;
  screen.windowHeight = height;
  screen.placement = sdlhost::FitPicture(clientWidth, clientHeight, width, height, screen.wholeOnly);
  sdlhost::StartGamepads();
  ApplyIcon(pendingIcon);
  return true;
}

void CloseWindow() { DestroyScreen(); }

void SetWindowIcon(const std::uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return;
  pendingIcon.argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
  pendingIcon.width = width;
  pendingIcon.height = height;
  ApplyIcon(pendingIcon);
}

void SetWindowTitle(const char* title) {
  if (screen.window) SDL_SetWindowTitle(screen.window, title ? title : "");
}

void Present(const std::uint32_t* pixels, int width, int height) {
  if (!screen.window || !pixels || width <= 0 || height <= 0) return;
  SDL_Surface* surface = nullptr;
  const bool wholeWindow = PrepareSurface(width, height, &surface);
  if (!surface) return;
  // The one copy on the way to the screen, then one update: the screen
  // never shows a picture that is half old and half new.
  if (!CopiesDirectly(surface)) {
    ConvertScaled(pixels, surface);
  } else if (!screen.placement.Whole() && screen.placement.factor == 1) {
    LinearScaled(pixels, surface);
  } else if (!screen.placement.Whole()) {
    sdlhost::FilterScaled(pixels, screen.placement, screen.filter, surface);
  } else if (SDL_LockSurface(surface) == 0) {
    sdlhost::CopyScaled(pixels, screen.placement, surface);
    SDL_UnlockSurface(surface);
  }
  screen.hasPicture = true;
  if (wholeWindow) {
    SDL_UpdateWindowSurface(screen.window);
  } else {
    const SDL_Rect picture = ClipToWindow(Shown(screen.placement), surface);
    if (picture.w > 0 && picture.h > 0) SDL_UpdateWindowSurfaceRects(screen.window, &picture, 1);
  }
  // Once the first picture is out, not before it.
  sdlhost::PrepareSynthesizer();
}

void ScreenSize(int* width, int* height) {
  int w = 0;
  int h = 0;
  SDL_Rect bounds;
  std::string error;
  if (StartVideo(&error) && SDL_GetDisplayBounds(0, &bounds) == 0) {
    w = bounds.w;
    h = bounds.h;
  }
  if (width) *width = w;
  if (height) *height = h;
}

}  // namespace host
