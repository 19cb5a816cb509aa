// Window, mouse and quit events, turned into the few kinds the layer knows.
#include <algorithm>
#include <ctime>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

bool IsEnter(SDL_Scancode code) { return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER; }

// P as the keyboard's layout places it, or the Pause key; held, it pauses once.
bool IsPauseKey(const SDL_KeyboardEvent& key) {
  return key.type == SDL_KEYDOWN && !key.repeat &&
         (key.keysym.sym == SDLK_p || key.keysym.scancode == SDL_SCANCODE_PAUSE);
}

// Keys are polled, not sent as messages; only the host's own keys act here.
// Alt+Enter and F11 switch between the window and fullscreen, and the Enter
// of Alt+Enter never reaches the game. M switches the sound off and on.
void HostKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (key.type == SDL_KEYUP) {
    sdlhost::ReleaseKey(code);
    return;
  }
  if (key.repeat) return;
  if (IsEnter(code) && (key.keysym.mod & KMOD_ALT)) {
    sdlhost::HoldBackKey(code);
    sdlhost::ToggleFullscreen();
  } else if (code == SDL_SCANCODE_F11) {
    sdlhost::ToggleFullscreen();
  } else if (key.keysym.sym == SDLK_m) {
    sdlhost::ToggleMute();
  }
}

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
      sdlhost::WindowToPicture(&event->x, &event->y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (sdl.button.button != SDL_BUTTON_LEFT && sdl.button.button != SDL_BUTTON_RIGHT) return false;
      event->kind = sdl.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
      event->x = sdl.button.x;
      event->y = sdl.button.y;
      event->left = sdl.button.button == SDL_BUTTON_LEFT;
      sdlhost::WindowToPicture(&event->x, &event->y);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (IsPauseKey(sdl.key)) {
        event->kind = EventKind::PauseKey;
        return true;
      }
      HostKey(sdl.key);
      return false;
    case SDL_CONTROLLERDEVICEADDED:
      sdlhost::GamepadAdded(sdl.cdevice.which);
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      sdlhost::GamepadRemoved(sdl.cdevice.which);
      return false;
    default:
      return false;
  }
}

}  // namespace

namespace host {

bool PollEvent(Event* event) {
  if (!event || !SDL_WasInit(SDL_INIT_EVENTS)) return false;
  // Pumped here and read with SDL_PeepEvents, not SDL_PollEvent: the
  // keyboard and controller state the game polls next is then as new as the
  // events, whatever waiting in Idle left in the queue.
  SDL_PumpEvents();
  SDL_Event sdl;
  while (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    *event = Event{};
    if (Translate(sdl, event)) return true;
  }
  return false;
}

void Idle(DWORD milliseconds) {
  if (milliseconds == 0) return;
  // Waiting for events needs the event loop; without it there are none to wait for.
  const DWORD wait = EventWaitWithin(milliseconds);
  if (wait > 0 && SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
    return;
  }
  // A little under a millisecond, so the sleep with the kernel's timer slack
  // stays within one tick of the frame clock.
  const timespec pause{0, 900'000};
  nanosleep(&pause, nullptr);
}

}  // namespace host
