// Keys, the clock and the joystick.
#include <ctime>
#include <initializer_list>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

// The keyboard as the game sees it: SDL's state less the keys held back for
// the host.
struct Keys {
  // SDL's own key array, indexed by scancode; SDL owns it, so it is never freed here.
  const Uint8* state;
  bool operator[](SDL_Scancode code) const;
};
// Outlives the short-lived Keys views: HoldBackKey sets a mark, and either ReleaseKey or a read
// that finds the key up clears it.
bool heldBack[SDL_NUM_SCANCODES] = {};

// A held-back key reads as up even while pressed. The read that finds it really up drops the mark,
// so the next press counts again even if no key-up event was seen.
bool Keys::operator[](SDL_Scancode code) const {
  if (!heldBack[code]) return state[code] != 0;
  // Released while nobody looked (the focus went elsewhere).
  if (!state[code]) heldBack[code] = false;
  return false;
}

// Stops at the first key that is down, so the codes after it are not read in that call.
bool AnyDown(const Keys& state, std::initializer_list<SDL_Scancode> codes) {
  for (SDL_Scancode code : codes)
    if (state[code]) return true;
  return false;
}

// Letters and digits follow the keyboard layout, as virtual keys do on
// Windows; where the layout has no such key unshifted, the physical key of a
// US layout stands in.
SDL_Scancode LayoutKey(SDL_Keycode key, SDL_Scancode physical) {
  SDL_Scancode code = SDL_GetScancodeFromKey(key);
  return code == SDL_SCANCODE_UNKNOWN ? physical : code;
}

bool KeyInState(const Keys& state, int vk) {
  // Letter key codes are the capitals' ASCII values and SDL's keycodes run from small a, so both
  // are reached by the same offset: 'C' gives i = 2 and SDLK_c.
  if (vk >= 'A' && vk <= 'Z') {
    int i = vk - 'A';
    return state[LayoutKey(SDLK_a + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i))];
  }
  if (vk >= '0' && vk <= '9') {
    // For '3', i is 3 and the fallback is SDL_SCANCODE_1 + 2, the 3 key; '0' needs its own case
    // because its scancode comes after that of 9.
    int i = vk - '0';
    // SDL numbers the digit row 1..9 then 0.
    auto physical = static_cast<SDL_Scancode>(i == 0 ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + i - 1);
    return state[LayoutKey(SDLK_0 + i, physical)];
  }
  // Stops at F12 because SDL's scancodes for F13 and up do not follow on from F12.
  if (vk >= VK_F1 && vk < VK_F1 + 12) return state[static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - VK_F1))];
  if (vk >= 0x60 && vk <= 0x69) {  // VK_NUMPAD0..VK_NUMPAD9
    int i = vk - 0x60;
    return state[static_cast<SDL_Scancode>(i == 0 ? SDL_SCANCODE_KP_0 : SDL_SCANCODE_KP_1 + i - 1)];
  }
  switch (vk) {
    case VK_BACK:
      return state[SDL_SCANCODE_BACKSPACE];
    case VK_TAB:
      return state[SDL_SCANCODE_TAB];
    case VK_RETURN:
      return AnyDown(state, {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER});
    case VK_SHIFT:
      return AnyDown(state, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT});
    case VK_CONTROL:
      return AnyDown(state, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL});
    case VK_MENU:
      return AnyDown(state, {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT});
    case VK_PAUSE:
      return state[SDL_SCANCODE_PAUSE];
    case VK_ESCAPE:
      return state[SDL_SCANCODE_ESCAPE];
    case VK_SPACE:
      return state[SDL_SCANCODE_SPACE];
    case VK_PRIOR:
      return state[SDL_SCANCODE_PAGEUP];
    case VK_NEXT:
      return state[SDL_SCANCODE_PAGEDOWN];
    case VK_END:
      return state[SDL_SCANCODE_END];
    case VK_HOME:
      return state[SDL_SCANCODE_HOME];
    case VK_LEFT:
      return state[SDL_SCANCODE_LEFT];
    case VK_UP:
      return state[SDL_SCANCODE_UP];
    case VK_RIGHT:
      return state[SDL_SCANCODE_RIGHT];
    case VK_DOWN:
      return state[SDL_SCANCODE_DOWN];
    case VK_INSERT:
      return state[SDL_SCANCODE_INSERT];
    case VK_DELETE:
      return state[SDL_SCANCODE_DELETE];
    case 0xA0:
      return state[SDL_SCANCODE_LSHIFT];  // VK_LSHIFT, VK_RSHIFT, ...
    case 0xA1:
      return state[SDL_SCANCODE_RSHIFT];
    case 0xA2:
      return state[SDL_SCANCODE_LCTRL];
    case 0xA3:
      return state[SDL_SCANCODE_RCTRL];
    case 0xA4:
      return state[SDL_SCANCODE_LALT];
    case 0xA5:
      return state[SDL_SCANCODE_RALT];
    default:
      return false;
  }
}

// ---- Joystick ----
struct Joystick {
  bool tried = false;      // the subsystem was started, or failed to start, once
  bool available = false;  // it started
  SDL_GameController* controller = nullptr;
  // When controller is set, this pointer belongs to it and must not be closed separately.
  SDL_Joystick* joystick = nullptr;  // the controller's own, or a plain joystick
};
Joystick joy;

// Closes through whichever handle owns the device, then clears both, so a second call does nothing
// and ReadJoystick can open another device.
void CloseDevice() {
  if (joy.controller)
    SDL_GameControllerClose(joy.controller);
  else if (joy.joystick)
    SDL_JoystickClose(joy.joystick);
  joy.controller = nullptr;
  joy.joystick = nullptr;
}

// Looks only at device index 0. A failed open leaves joystick null, so the next ReadJoystick tries
// again.
bool OpenFirstDevice() {
  if (SDL_NumJoysticks() <= 0) return false;
  if (SDL_IsGameController(0)) {
    joy.controller = SDL_GameControllerOpen(0);
    if (joy.controller) joy.joystick = SDL_GameControllerGetJoystick(joy.controller);
  } else {
    joy.joystick = SDL_JoystickOpen(0);
  }
  return joy.joystick != nullptr;
}

// Shifts SDL's signed range to an unsigned one: -32768 becomes 0, a centred 0 becomes 32768 and
// 32767 becomes 65535.
UINT Position(Sint16 axis) { return static_cast<UINT>(static_cast<int>(axis) + 32768); }

}  // namespace

namespace sdlhost {

void HoldBackKey(SDL_Scancode code) {
  if (code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES) heldBack[code] = true;
}

void ReleaseKey(SDL_Scancode code) {
  if (code > SDL_SCANCODE_UNKNOWN && code < SDL_NUM_SCANCODES) heldBack[code] = false;
}

void CloseJoystick() {
  CloseDevice();
  joy.available = false;  // for good: this runs at exit
}

}  // namespace sdlhost

namespace host {

bool KeyDown(int virtualKey) {
  // Without video this answers false before the gamepads are asked too.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON) {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    return buttons & SDL_BUTTON(virtualKey == VK_LBUTTON ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT);
  }
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  // Holding back masks only the keyboard, so a pad's Start button still reads as Enter while the
  // Enter of Alt+Enter is hidden.
  return (state && KeyInState(Keys{state}, virtualKey)) || sdlhost::GamepadHoldsKey(virtualKey);
}

DWORD TickCount() {
  // Like Windows, milliseconds of system uptime, so the count wraps where a
  // real tick count would.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Summed in 64 bits and cut to 32 only on return: 5 s and 250,000,000 ns give 5250, and the
  // count wraps after about 49.7 days.
  auto ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
  return static_cast<DWORD>(ms);
}

bool ReadJoystick(JOYINFO* info) {
  if (!info) return false;
  if (!joy.tried) {
    joy.tried = true;
    joy.available = sdlhost::StartSubsystems(SDL_INIT_GAMECONTROLLER);
  }
  if (!joy.available) return false;
  // Refreshes device state first, so the attached check and the readings below are current.
  SDL_GameControllerUpdate();
  // A detached device is closed before the next line looks for one, so a replacement can be read
  // in this same call.
  if (joy.joystick && !SDL_JoystickGetAttached(joy.joystick)) CloseDevice();
  if (!joy.joystick && !OpenFirstDevice()) return false;

  JOYINFO reading{};
  if (joy.controller) {
    reading.wXpos = Position(SDL_GameControllerGetAxis(joy.controller, SDL_CONTROLLER_AXIS_LEFTX));
    reading.wYpos = Position(SDL_GameControllerGetAxis(joy.controller, SDL_CONTROLLER_AXIS_LEFTY));
    // A trigger runs from 0 to 32767, so Z rests at 32768 and only rises from there.
    reading.wZpos = Position(SDL_GameControllerGetAxis(joy.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    if (SDL_GameControllerGetButton(joy.controller, SDL_CONTROLLER_BUTTON_A)) reading.wButtons |= JOY_BUTTON1;
    if (SDL_GameControllerGetButton(joy.controller, SDL_CONTROLLER_BUTTON_B)) reading.wButtons |= JOY_BUTTON2;
  } else {
    int axes = SDL_JoystickNumAxes(joy.joystick);
    // An axis the device lacks reads as 32768, the same as a centred one.
    reading.wXpos = axes > 0 ? Position(SDL_JoystickGetAxis(joy.joystick, 0)) : 32768;
    reading.wYpos = axes > 1 ? Position(SDL_JoystickGetAxis(joy.joystick, 1)) : 32768;
    reading.wZpos = axes > 2 ? Position(SDL_JoystickGetAxis(joy.joystick, 2)) : 32768;
    if (SDL_JoystickGetButton(joy.joystick, 0)) reading.wButtons |= JOY_BUTTON1;
    if (SDL_JoystickGetButton(joy.joystick, 1)) reading.wButtons |= JOY_BUTTON2;
  }
  *info = reading;
  return true;
}

}  // namespace host
