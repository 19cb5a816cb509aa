// The entry point and the non-blocking frame loop.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"

namespace {

// Polls messages and runs a frame whenever the queue is empty, the engine is
// awake and the frame is due. Returns the exit code carried by WM_QUIT.
int RunFrameLoop() {
  DWORD nextFrameTime = 0;
  // A due time of 0 would read as "in the future" once the tick count has
  // passed its sign bit, so the first frame does not wait for it.
  bool frameHasRun = false;
  MSG message;
  for (;;) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
      TranslateMessage(&message);
      DispatchMessageA(&message);
      continue;
    }
    GameEngine* engine = GameEngine::current;
    if (engine == nullptr || engine->asleep) continue;

    // The signed difference keeps the comparison right across the wrap of
    // the 32-bit tick count and the crossing of its sign bit.
    DWORD tick = GetTickCount();
    if (frameHasRun && static_cast<LONG>(tick - nextFrameTime) <= 0) continue;
    frameHasRun = true;
    // A late frame is not made up: the next one is due a full delay after this one began.
    nextFrameTime = tick + static_cast<DWORD>(engine->frameDelay);

    ReadKeyboard();
    if (GameEngine::current != nullptr) GameEngine::current->ReadJoystick();
    StepGame();
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  if (!ConfigureGame(instance)) {
    OnWindowDestroy();
    return 1;
  }
  GameEngine* engine = GameEngine::current;
  // Exit code 0 is reserved for a normal end through WM_QUIT.
  if (engine == nullptr || !engine->CreateMainWindow(showCommand)) return 2;
  return RunFrameLoop();
}
