// Making the engine, the music on activation and deactivation, and the
// inputs this keyboard-only game ignores.
#include <new>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"

BOOL ConfigureGame(HINSTANCE instance) {
  engine = new (std::nothrow) GameEngine(instance, "Vantorel", "Vantorel", 1000, 1001, 1000, 700);
  if (engine == nullptr) return FALSE;
  engine->frameDelay = 33;
  appInstance = instance;
  return TRUE;
}

// Music belongs to play rounds only; coming back restarts it from its first
// note rather than resuming where it was paused.
void OnWindowActivate(HWND) {
  if (attractMode == 0) engine->StartMusic("Music.mid", TRUE);
}

void OnWindowDeactivate(HWND) {
  if (attractMode == 0) engine->PauseMusic();
}

void OnMouseDown(int, int, int) {}
void OnMouseUp(int, int, int) {}
void OnMouseMove(int, int) {}
void OnJoystick(int) {}
