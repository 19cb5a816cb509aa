// Start-up and shut-down of the game window.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Rounds.h"
#include "graphics/Bitmap.h"
#include "graphics/StarryBackground.h"

void OnWindowCreate(HWND window) {
  LoadHighScores();
  // The one seeding: every later draw of the game continues this sequence,
  // and the star field takes the first 400 of it.
  crt::srand(GetTickCount());

  HDC windowDc = GetDC(window);
  offscreenDc = CreateCompatibleDC(windowDc);
  // From the window's context: a bitmap made from a fresh memory context
  // would be monochrome.
  offscreenBitmap = CreateCompatibleBitmap(windowDc, engine->clientWidth, engine->clientHeight);
  SelectObject(offscreenDc, offscreenBitmap);

  for (const BitmapSlot& entry : bitmapSlots)
    *entry.slot = new Bitmap(windowDc, entry.resourceId, appInstance);

  background = new StarryBackground(1000, 700, 200, 50);
  ReleaseDC(window, windowDc);

  attractMode = 1;
  BeginRound();
}

// Each object is released only if it exists: after a failed ConfigureGame
// this runs with nothing made at all. Pointers are cleared as their objects
// go, so nothing can be released twice.
void OnWindowDestroy() {
  // Without an engine ConfigureGame failed and the table was never loaded:
  // saving it would replace the stored scores with zeros.
  const bool tableLoaded = engine != nullptr;

  if (engine != nullptr) engine->CloseMusic();

  if (offscreenDc != nullptr) {
    DeleteDC(offscreenDc);
    offscreenDc = nullptr;
  }
  if (offscreenBitmap != nullptr) {
    DeleteObject(offscreenBitmap);
    offscreenBitmap = nullptr;
  }

  for (const BitmapSlot& entry : bitmapSlots) {
    delete *entry.slot;
    *entry.slot = nullptr;
  }

  delete background;
  background = nullptr;

  if (engine != nullptr) {
    engine->DeleteAllSprites();
    delete engine;
    engine = nullptr;
  }
  playerShip = nullptr;
  enemyBase = nullptr;

  if (tableLoaded) SaveHighScores();
}
