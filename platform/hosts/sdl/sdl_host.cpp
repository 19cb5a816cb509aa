#include "platform/hosts/sdl/sdl_host_internal.h"

#include <cstdlib>

#include "platform/hosts/host.h"

namespace sdlhost {
namespace {

// atexit runs this before the static destructors of the host's own state, so
// no audio thread or open device outlives main. Whatever the layer still asks
// afterwards finds nothing open and does nothing.
void ShutDown() {
  ReleaseMusic();
  ReleaseSynthesizer();
  CloseAudio();
  CloseJoystick();
  CloseGamepads();
  host::CloseWindow();
  SDL_Quit();
}

void SetHintsOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // SIGINT and SIGTERM must arrive as a quit request, so the program closes its
  // window and saves its state as it does for the close button.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
  // Closing the window is the program's decision; only signals become SDL_QUIT.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The frame loop sets the pace; presenting must never wait for the display.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
}

}  // namespace

bool StartSubsystems(Uint32 flags) {
  SetHintsOnce();
  if (SDL_WasInit(flags) == flags) return true;
  if (SDL_InitSubSystem(flags) != 0) return false;
  if (flags & SDL_INIT_VIDEO) {
    WatchDisplay();
    WatchProtocolErrors();
  }
  static bool shutDownArranged = false;
  if (!shutDownArranged) {
    shutDownArranged = true;
    std::atexit(ShutDown);
  }
  return true;
}

}  // namespace sdlhost
