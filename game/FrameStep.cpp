// One frame: the keys, then the game's step and the finished picture.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "game/Rounds.h"
#include "graphics/StarryBackground.h"
#include "sprites/Sprite.h"

namespace {

// Down at the moment of the poll; keys are polled, never queued.
bool KeyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

void FireMissile() {
  Sprite* missile = new Sprite(shipMissileBitmap, screenRect, EdgeVanish);
  missile->MoveTo(playerShip->position.left + 40, 620);
  missile->SetVelocity(0, -20);
  engine->InsertSprite(missile);
  PlayGameSound(SoundShipFire, SND_RESOURCE | SND_NOSTOP | SND_ASYNC);
  fireCooldown = 0;
}

}  // namespace

void ReadKeyboard() {
  if (gameOver == 0 && attractMode == 0) {
    // Nothing slows the ship: with neither arrow down it keeps its velocity.
    // Left wins over Right, and the limits are -24 and 26.
    int x = playerShip->velocity.x;
    const int y = playerShip->velocity.y;
    if (KeyDown(VK_LEFT)) {
      x -= 4;
      if (x <= -24) x = -24;
      playerShip->SetVelocity(x, y);
    } else if (KeyDown(VK_RIGHT)) {
      x += 4;
      if (x >= 26) x = 26;
      playerShip->SetVelocity(x, y);
    }

    ++fireCooldown;
    if (fireCooldown > 2 && KeyDown(VK_SPACE)) FireMissile();
  }

  if (KeyDown(VK_RETURN)) {
    if (attractMode != 0) {
      attractMode = 0;
      BeginRound();
    } else if (gameOver != 0) {
      // Skips what is left of the end-of-round pause.
      BeginRound();
    }
  }
}

void StepGame() {
  if (gameOver != 0) {
    // The pause: nothing moves and nothing is painted; the window keeps the
    // round's last picture.
    --endDelay;
    if (endDelay == 0) {
      engine->PauseMusic();
      attractMode = 1;
      BeginRound();
    }
    return;
  }

  if (attractMode == 0 && crt::rand() % spawnOdds == 0) SpawnAlien();
  background->Step();
  engine->StepSprites();

  // Composed off-screen and copied in one block, so no half-drawn frame is seen.
  DrawScene(offscreenDc);
  HDC windowDc = GetDC(engine->window);
  BitBlt(windowDc, 0, 0, engine->clientWidth, engine->clientHeight, offscreenDc, 0, 0, SRCCOPY);
  ReleaseDC(engine->window, windowDc);
}
