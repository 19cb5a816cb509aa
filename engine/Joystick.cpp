// The joystick, polled once a frame and handed to the game as a mask.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"

void GameEngine::ReadJoystick() {
  if (joystickId != JOYSTICKID1) return;

  int mask = 0;
  JOYINFO info{};
  // No joystick, or an error, leaves the mask empty; the game still hears of it.
  if (joyGetPos(JOYSTICKID1, &info) == JOYERR_NOERROR) {
    // The thresholds are used as unsigned 16-bit values; a position equal to one sets nothing.
    if (info.wXpos < LOWORD(joystickTrip.left))
      mask |= JoyLeft;
    else if (info.wXpos > LOWORD(joystickTrip.right))
      mask |= JoyRight;
    if (info.wYpos < LOWORD(joystickTrip.top))
      mask |= JoyUp;
    else if (info.wYpos > LOWORD(joystickTrip.bottom))
      mask |= JoyDown;
    if (info.wButtons & JOY_BUTTON1) mask |= JoyFire1;
    if (info.wButtons & JOY_BUTTON2) mask |= JoyFire2;
  }
  OnJoystick(mask);
}
