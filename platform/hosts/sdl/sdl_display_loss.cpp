// The display going away under the running game: a desktop session that
// ends, a remote display that drops.
//
// Xlib then calls its fatal I/O error handler, whose default prints several
// lines and exits the process from inside whatever call found the broken
// connection; the exit handlers would then close the window on the dead
// connection again. Ours runs the game's own shut-down, so the table is
// saved as a normal close saves it, and ends the process at once with one
// line said. The handler is called with the connection's lock held, so
// nothing may ask the connection for anything again: the window's
// WM_DESTROY is sent to the game directly, without closing the host's
// window, and the process ends without its exit handlers.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/layer_internal.h"
#include "platform/hosts/sdl/sdl_host_internal.h"
#include "platform/win32.h"

namespace {

constexpr int exitDisplayLost = 1;

// Xlib's handler takes the Display; only its address passes through here.
int OnDisplayLost(void*) {
  std::fprintf(stderr, "%s: lost the connection to the display\n", program_invocation_short_name);
  if (HWND window = layer::HostWindow()) SendMessageA(window, WM_DESTROY, 0, 0);
  // Never back to Xlib, which would exit through the exit handlers.
  _exit(exitDisplayLost);
}

}  // namespace

namespace sdlhost {

void WatchDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // SDL has loaded Xlib itself; it is reached without linking it here.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  if (auto setHandler = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler")))
    setHandler(OnDisplayLost);
  dlclose(xlib);
}

}  // namespace sdlhost
