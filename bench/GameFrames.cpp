#include "bench/GameFrames.h"

#include <vector>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/Rounds.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/AlienSprite.h"
#include "sprites/Sprite.h"

namespace bench {
namespace {

// The sprites of the busy frame besides the ship and the base.
constexpr int kAliens = 20;
constexpr int kBombs = 30;
constexpr int kMissiles = 10;
constexpr int kExplosions = 8;

Sprite* Explosion(Bitmap* picture, int x, int y) {
  Sprite* explosion = new Sprite(picture, screenRect, EdgeStop);
  explosion->SetFrameCount(8, TRUE);
  explosion->MoveTo(x, y);
  return explosion;
}

}  // namespace

void StartGame() {
  static bool started = false;
  if (started) return;
  started = true;
  headless::Reset();
  ConfigureGame(ModuleHandle(executableResources));
  engine->CreateMainWindow(SW_SHOWNORMAL);
}

void RunFrame() {
  ReadKeyboard();
  engine->ReadJoystick();
  StepGame();
}

void ForgetRecords() {
  headless::ClearSounds();
  headless::ClearMciCommands();
}

void EnterAttractMode() {
  StartGame();
  headless::ReleaseAllKeys();
  attractMode = 1;
  BeginRound();
}

// Enter starts the round (ship and base), then come aliens, their bombs,
// missiles and explosions. The same seed every time gives the same frame.
void BuildBusyRound() {
  crt::srand(20261215);
  headless::SetKey(VK_RETURN, true);
  attractMode = 1;
  ReadKeyboard();
  headless::SetKey(VK_RETURN, false);

  std::vector<AlienSprite*> aliens;
  for (int i = 0; i < kAliens; ++i) {
    SpawnAlien();
    aliens.push_back(static_cast<AlienSprite*>(engine->sprites.back()));
  }
  for (int i = 0; i < kBombs; ++i) {
    Sprite* bomb = aliens[i % kAliens]->SpawnChild();
    // Spread down the sky rather than all in the aliens' bellies.
    bomb->MoveTo(bomb->position.left, 120 + (i * 97) % 480);
    engine->InsertSprite(bomb);
  }
  for (int i = 0; i < kMissiles; ++i) {
    Sprite* missile = new Sprite(shipMissileBitmap, screenRect, EdgeVanish);
    missile->MoveTo(60 + i * 95, 300 + (i * 53) % 300);
    missile->SetVelocity(0, -20);
    engine->InsertSprite(missile);
  }
  for (int i = 0; i < kExplosions; ++i) {
    Bitmap* picture = i % 2 ? smallBlastBitmap : largeBlastBitmap;
    engine->InsertSprite(Explosion(picture, 80 + i * 110, 200 + (i * 71) % 400));
  }
  ForgetRecords();
}

}  // namespace bench
