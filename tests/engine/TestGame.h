// A small game for the engine's tests: it defines the fourteen hooks, records
// every call in order, and does on demand what a game may do inside them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/win32.h"

class Sprite;

namespace testgame {

struct Options {
  BOOL configureResult = TRUE;
  std::string windowClass = "VantorelTest";
  std::string title = "Vantorel Test";
  int clientWidth = 64;
  int clientHeight = 48;
  int frameDelay = 33;
  COLORREF sceneColor = RGB(0, 0, 255);  // DrawScene fills the device context with it
  BOOL touchResult = FALSE;
  std::function<void(Sprite* member, Sprite* tested)> onTouch;  // runs inside OnSpritesTouch
  std::function<void(Sprite* sprite)> onRemoved;                // runs inside OnSpriteRemoved
};

struct Touch {
  Sprite* member;
  Sprite* tested;
};

struct Record {
  std::vector<std::string> calls;  // "ConfigureGame", "OnMouseDown 3 4 1", "OnJoystick 0", ...
  std::vector<DWORD> frameTicks;   // the tick count at each StepGame
  std::vector<int> joystickMasks;
  std::vector<Touch> touches;
  std::vector<Sprite*> removed;
  HWND window = nullptr;                      // as given to OnWindowCreate
  HWND engineWindowAtCreate = nullptr;        // the engine's `window` while OnWindowCreate ran
  std::vector<BOOL> asleepInActivationHooks;  // the engine's `asleep` while each (de)activation hook ran
};

Options& options();
Record& record();
// Default options, empty record.
void Reset();
int Count(const std::string& call);

// Runs WinMain on the headless host. `script` runs each time the message
// queue is found empty, before that pass looks at the clock, and is told how
// many times it has run before; it returns false to have the window closed.
// Returns WinMain's exit code.
int RunWinMain(const std::function<bool(int pass)>& script, int showCommand = SW_SHOWNORMAL);

}  // namespace testgame
