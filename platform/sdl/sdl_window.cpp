// The window on screen: an SDL window with a renderer and one streaming
// texture that holds the last finished picture of the client area.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/sdl/sdl_host.h"

namespace {

struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool hasPicture = false;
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

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // The picture is shown unscaled, so the software renderer over the window's
  // own surface does all we need with one copy per frame. An OpenGL renderer
  // gains nothing here and, on a display without a GPU (Xvfb, remote X), runs
  // a software rasteriser inside the game that costs a tenth of a core.
  // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
  // still choose otherwise. No SDL_RENDERER_PRESENTVSYNC: presenting returns
  // at once.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return renderer;
  return SDL_CreateRenderer(window, -1, 0);
}

bool CreateTexture(int width, int height) {
  if (screen.texture) SDL_DestroyTexture(screen.texture);
  screen.texture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
  screen.width = screen.texture ? width : 0;
  screen.height = screen.texture ? height : 0;
  screen.hasPicture = false;
  return screen.texture != nullptr;
}

void DestroyScreen() {
  if (screen.texture) SDL_DestroyTexture(screen.texture);
  if (screen.renderer) SDL_DestroyRenderer(screen.renderer);
  if (screen.window) SDL_DestroyWindow(screen.window);
  screen = Screen{};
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
  if (!screen.renderer || !screen.hasPicture) return;
  SDL_RenderClear(screen.renderer);
  SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
  SDL_RenderPresent(screen.renderer);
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
  screen.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   clientWidth, clientHeight, SDL_WINDOW_SHOWN);
  if (!screen.window) return Fail(why);
  screen.renderer = CreateRenderer(screen.window);
  if (!screen.renderer) return Fail(why);
  if (!CreateTexture(clientWidth, clientHeight)) return Fail(why);
  SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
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

void Present(const std::uint32_t* pixels, int width, int height) {
  if (!screen.renderer || !pixels || width <= 0 || height <= 0) return;
  if ((width != screen.width || height != screen.height) && !CreateTexture(width, height)) return;
  // One upload of the whole picture, then one present: the screen never shows
  // a picture that is half old and half new.
  if (SDL_UpdateTexture(screen.texture, nullptr, pixels, width * static_cast<int>(sizeof(std::uint32_t))) !=
      0)
    return;
  screen.hasPicture = true;
  sdlhost::ShowLastPicture();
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
