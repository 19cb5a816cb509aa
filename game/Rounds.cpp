#include "game/Rounds.h"

#include "engine/GameEngine.h"
#include "game/AlienKinds.h"
#include "game/GameState.h"
#include "sprites/AlienSprite.h"

namespace {

int Draw(const AlienDraw& draw) {
  if (draw.modulus == 0) return draw.offset;
  return crt::rand() % draw.modulus * draw.scale + draw.offset;
}

}  // namespace

// Each draw is its own statement: the sequence of draws is part of the game,
// and the order in which a call's arguments are evaluated is not fixed.
void SpawnAlien() {
  const AlienKind& kind = alienKinds[crt::rand() % alienKindCount];
  AlienSprite* alien = new AlienSprite(*kind.picture, alienRect, kind.edgeRule);
  alien->SetFrameCount(kind.frameCount, FALSE);
  alien->SetFrameDelay(kind.frameDelay);
  const int y = Draw(kind.top);
  const int x = Draw(kind.left);
  alien->MoveTo(x, y);
  const int vy = Draw(kind.vy);
  const int vx = Draw(kind.vx);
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
