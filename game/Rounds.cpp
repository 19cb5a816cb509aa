#include "game/Rounds.h"

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "sprites/AlienSprite.h"

// Each draw is its own statement: the sequence of draws is part of the game,
// and the order in which a call's arguments are evaluated is not fixed.
void SpawnAlien() {
  const int kind = crt::rand() % 3;
  AlienSprite* alien = nullptr;
  int x = 0;
  int y = 0;
  int vx = 0;
  int vy = 0;
  switch (kind) {
    case 0:  // blob
      alien = new AlienSprite(blobBitmap, alienRect, EdgeBounce);
      alien->SetFrameCount(7, FALSE);
      y = crt::rand() % 300;
      x = (crt::rand() % 2 != 0) ? 600 : 0;
      alien->MoveTo(x, y);
      vy = crt::rand() % 7 - 2;
      vx = crt::rand() % 7 - 2;
      break;
    case 1:  // walker
      alien = new AlienSprite(walkerBitmap, alienRect, EdgeBounce);
      alien->SetFrameCount(6, FALSE);
      alien->SetFrameDelay(2);
      y = crt::rand() % 300;
      x = crt::rand() % 600;
      alien->MoveTo(x, y);
      vy = crt::rand() % 5 + 3;
      vx = crt::rand() % 5 - 2;
      break;
    default:  // rocket
      alien = new AlienSprite(rocketBitmap, alienRect, EdgeWrap);
      alien->SetFrameCount(3, FALSE);
      x = crt::rand() % 600;
      alien->MoveTo(x, 500);
      vx = crt::rand() % 7 + 3;
      vy = -3;
      break;
  }
  alien->SetVelocity(vx, vy);
  engine->InsertSprite(alien);
}

void BeginRound() {
  engine->DeleteAllSprites();
  fireCooldown = 0;
  score = 0;
  baseHitPoints = 1000;
  livesLeft = 3;
  spawnOdds = 80;
  gameOver = 0;

  if (attractMode != 0) {
    for (int i = 0; i < 6; ++i) SpawnAlien();
    return;
  }

  playerShip = new Sprite(shipBitmap, screenRect, EdgeBounce);
  playerShip->MoveTo(460, 625);
  engine->InsertSprite(playerShip);

  enemyBase = new Sprite(baseBitmap, screenRect, EdgeBounce);
  enemyBase->SetFrameCount(9, FALSE);
  enemyBase->MoveTo(460, 5);
  enemyBase->SetVelocity(3, 0);
  engine->InsertSprite(enemyBase);

  engine->StartMusic("Music.mid", TRUE);
}
