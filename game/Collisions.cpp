// What happens when sprites touch, and when a bomb leaves the play.
//
// A sprite's kind is the picture it draws, compared by identity with the
// picture slots.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/AlienKinds.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "sprites/Sprite.h"

namespace {

// A bomb's explosion is held with its bottom edge at row 670 at the lowest.
constexpr RECT smallBlastBounds{0, 0, 1000, 670};

bool IsShip(const Sprite* sprite) { return sprite->bitmap == shipBitmap; }
bool IsMissile(const Sprite* sprite) { return sprite->bitmap == shipMissileBitmap; }
bool IsBase(const Sprite* sprite) { return sprite->bitmap == baseBitmap; }

// Eight frames shown once, standing still; the list deletes it when it has run.
void MakeExplosion(Bitmap* picture, const RECT& bounds, const RECT& at) {
  Sprite* explosion = new Sprite(picture, bounds, EdgeStop);
  explosion->SetFrameCount(8, TRUE);
  explosion->MoveTo(at.left, at.top);
  engine->InsertSprite(explosion);
}

void EndRound() {
  PlayGameSound(SoundRoundEnd, SND_RESOURCE | SND_ASYNC);
  gameOver = 1;
  endDelay = 150;
  RankScore();
}

}  // namespace

// The rules look at neither the mode nor the sprites' dying flags; their pairs
// exclude one another, so one call applies at most one of them.
BOOL OnSpritesTouch(Sprite* first, Sprite* second) {
  // A missile shoots down an alien.
  if ((IsMissile(first) && IsAlien(second)) || (IsAlien(first) && IsMissile(second))) {
    Sprite* alien = IsMissile(first) ? second : first;
    PlayGameSound(SoundHit, SND_RESOURCE | SND_ASYNC);
    first->MarkDying();
    second->MarkDying();
    MakeExplosion(largeBlastBitmap, screenRect, alien->position);
    score += 25;
    // Aliens come more often as the score grows, never more than one in 20.
    spawnOdds = 80 - score / 10;
    if (spawnOdds <= 20) spawnOdds = 20;
  }

  // A missile shoots down a bomb; the bomb's explosion and its cost come
  // when the list removes it.
  if ((IsMissile(first) && IsBomb(second)) || (IsBomb(first) && IsMissile(second))) {
    PlayGameSound(SoundHit, SND_RESOURCE | SND_ASYNC);
    first->MarkDying();
    second->MarkDying();
    score += 10;
  }

  // Only while the base is the sprite being stepped, and the missile the
  // first member found for it: at most one hit per frame.
  if (IsMissile(first) && IsBase(second)) {
    PlayGameSound(SoundHit, SND_RESOURCE | SND_ASYNC);
    first->MarkDying();
    --baseHitPoints;
    if (baseHitPoints == 0) {
      second->MarkDying();
      score += 5000;
    }
    MakeExplosion(largeBlastBitmap, screenRect, second->position);
    if (baseHitPoints == 0) EndRound();
  }

  // An alien reaches the ship: the ship starts again from its place, still
  // moving as it was.
  if ((IsShip(first) && IsAlien(second)) || (IsAlien(first) && IsShip(second))) {
    Sprite* ship = IsShip(first) ? first : second;
    Sprite* alien = IsShip(first) ? second : first;
    PlayGameSound(SoundHit, SND_RESOURCE | SND_ASYNC);
    alien->MarkDying();
    MakeExplosion(largeBlastBitmap, screenRect, ship->position);
    playerShip->MoveTo(460, 625);
    --livesLeft;
    if (livesLeft == 0) EndRound();
  }

  // Never put the stepped sprite back.
  return FALSE;
}

// Every bomb that leaves, shot down or fallen, explodes and costs 5 points;
// in attract mode silently, and the cost is never shown there.
void OnSpriteRemoved(Sprite* sprite) {
  if (!IsBomb(sprite)) return;
  if (attractMode == 0) PlayGameSound(SoundBombLands, SND_RESOURCE | SND_NOSTOP | SND_ASYNC);
  MakeExplosion(smallBlastBitmap, smallBlastBounds, sprite->position);
  score -= 5;
}
