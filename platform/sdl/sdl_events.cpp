// Window, mouse and quit events, turned into the few kinds the layer knows.
#include <ctime>

#include "platform/host.h"
#include "platform/sdl/sdl_host.h"

namespace {

bool Translate(const SDL_Event& sdl, host::Event* event) {
  using host::EventKind;
  switch (sdl.type) {
    case SDL_QUIT:  // the close button is reported as a window event; this is SIGINT or SIGTERM
      event->kind = EventKind::Close;
      return true;
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          event->kind = EventKind::Activate;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event->kind = EventKind::Deactivate;
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          event->kind = EventKind::Close;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          // Put the last picture back at once; the layer repaints on Expose too.
          sdlhost::ShowLastPicture();
          event->kind = EventKind::Expose;
          return true;
        default:
          return false;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      event->kind = EventKind::Expose;
      return true;
    case SDL_MOUSEMOTION:
      event->kind = EventKind::MouseMove;
      event->x = sdl.motion.x;
      event->y = sdl.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (sdl.button.button != SDL_BUTTON_LEFT && sdl.button.button != SDL_BUTTON_RIGHT) return false;
      event->kind = sdl.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
      event->x = sdl.button.x;
      event->y = sdl.button.y;
      event->left = sdl.button.button == SDL_BUTTON_LEFT;
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace host {

bool PollEvent(Event* event) {
  if (!event || !SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl)) {
    *event = Event{};
    if (Translate(sdl, event)) return true;
  }
  return false;
}

void Idle() {
  // A little under a millisecond, so the sleep with the kernel's timer slack
  // stays within one tick of the frame clock.
  const timespec pause{0, 900'000};
  nanosleep(&pause, nullptr);
}

}  // namespace host
