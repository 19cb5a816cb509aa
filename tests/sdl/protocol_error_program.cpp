// Starts the SDL host's video on the X display, then makes a request the
// X server refuses (mapping a window that does not exist) on a connection of
// its own, the way a request of SDL's own can be refused. Xlib's error
// handler is the process's, so the host's must take it: one line on stderr,
// and the program goes on to print "alive" and exit 0.
#include <dlfcn.h>

#include <cstdio>

#include "platform/hosts/sdl/sdl_host_internal.h"

int main() {
  if (!sdlhost::StartSubsystems(SDL_INIT_VIDEO)) {
    std::printf("no video: %s\n", SDL_GetError());
    return 2;
  }
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) {
    std::printf("SDL did not load Xlib\n");
    return 2;
  }
  using OpenDisplay = void* (*)(const char*);
  using MapWindow = int (*)(void*, unsigned long);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);
  auto open = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
  auto map = reinterpret_cast<MapWindow>(dlsym(xlib, "XMapWindow"));
  auto sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
  auto close = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
  void* display = open && map && sync && close ? open(nullptr) : nullptr;
  if (!display) {
    std::printf("no display of its own\n");
    return 2;
  }
  map(display, 1);  // no window has the id 1: BadWindow
  sync(display, 0);
  close(display);
  std::printf("alive\n");
  return 0;
}
