// A request the X server refuses (BadValue for an update it thinks too
// large, BadMatch while a window manager resizes the window under us).
//
// Xlib's default handler prints several lines and exits the process from
// inside the call that received the error, so the exit handlers would close
// the window on a connection whose lock is held. None of these errors is
// fatal to the game: ours says so in one line and lets it go on. It runs
// inside Xlib, so it only writes to stderr and never calls Xlib again.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

// The head of Xlib's XErrorEvent, as <X11/Xlib.h> lays it out.
struct ProtocolError {
  int type;
  void* display;
  unsigned long resource;
  unsigned long serial;
  unsigned char errorCode;
  unsigned char requestCode;
  unsigned char minorCode;
};

// A refusal that repeats every frame would fill the terminal; the first few say enough.
constexpr int errorsSaid = 3;

int OnProtocolError(void*, ProtocolError* error) {
  static int said = 0;
  if (error && said < errorsSaid) {
    ++said;
    std::fprintf(stderr, "%s: the display refused a request (X error %u, request %u.%u); going on\n",
                 program_invocation_short_name, error->errorCode, error->requestCode, error->minorCode);
  }
  return 0;
}

}  // namespace

namespace sdlhost {

void WatchProtocolErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // SDL has loaded Xlib itself; it is reached without linking it here. SDL
  // puts back whatever handler it found after its own brief ones.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*, ProtocolError*);
  if (auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler")))
    setHandler(OnProtocolError);
  dlclose(xlib);
}

}  // namespace sdlhost
