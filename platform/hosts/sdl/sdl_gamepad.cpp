// Game controllers as keys: the D-pad or the left stick steers like the
// arrow keys, the south button (A) fires like Space and Start acts as Enter.
// Every controller plugged in counts, from the moment SDL reports it.
#include <algorithm>
#include <vector>

#include "platform/hosts/sdl/sdl_host_internal.h"
#include "platform/win32.h"

namespace {

// About half way over, so a stick at rest never steers.
constexpr Sint16 stickThreshold = 16384;

struct Gamepads {
  bool started = false;
  std::vector<SDL_GameController*> open;
};
Gamepads pads;

bool Holds(SDL_GameController* pad, int virtualKey) {
  auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  switch (virtualKey) {
    case VK_LEFT:
      return button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ||
             SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) <= -stickThreshold;
    case VK_RIGHT:
      return button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ||
             SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) >= stickThreshold;
    case VK_SPACE:
      return button(SDL_CONTROLLER_BUTTON_A);
    case VK_RETURN:
      return button(SDL_CONTROLLER_BUTTON_START);
    default:
      return false;
  }
}

}  // namespace

namespace sdlhost {

void StartGamepads() {
  if (pads.started) return;
  // Without the subsystem (no permission, no joystick support) there are
  // simply no pads; the keyboard works as before.
  pads.started = StartSubsystems(SDL_INIT_GAMECONTROLLER);
}

void GamepadAdded(int deviceIndex) {
  if (!pads.started || !SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (SDL_GameController* pad : pads.open)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads.open.push_back(pad);
}

void GamepadRemoved(SDL_JoystickID instance) {
  for (auto it = pads.open.begin(); it != pads.open.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == instance) {
      SDL_GameControllerClose(*it);
      pads.open.erase(it);
      return;
    }
  }
}

bool GamepadHoldsKey(int virtualKey) {
  return std::any_of(pads.open.begin(), pads.open.end(),
                     [virtualKey](SDL_GameController* pad) { return Holds(pad, virtualKey); });
}

void CloseGamepads() {
  for (SDL_GameController* pad : pads.open) SDL_GameControllerClose(pad);
  pads = Gamepads{};
}

}  // namespace sdlhost
