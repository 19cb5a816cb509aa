#include "sprites/AlienSprite.h"

#include "game/GameState.h"
#include "graphics/Bitmap.h"

namespace {

// Bombs vanish once they lie wholly below row 650.
constexpr RECT bombBounds{0, 0, 1000, 650};

}  // namespace

AlienSprite::AlienSprite(Bitmap* bitmap, const RECT& bounds, EdgeRule edgeRule)
    : Sprite(bitmap, bounds, edgeRule) {}

AlienSprite::~AlienSprite() = default;

// The draw is made on every step, whatever the sprite's own step asked for:
// a dying alien can still drop a bomb on its way out.
SpriteAction AlienSprite::Step() {
  SpriteAction action = Sprite::Step();
  if (crt::rand() % 80 == 0) action = static_cast<SpriteAction>(action | ActionSpawn);
  return action;
}

// The kind is told by the picture: blob, walker, and anything else a rocket.
Sprite* AlienSprite::SpawnChild() {
  Bitmap* bombPicture = rocketMissileBitmap;
  int speed = 2;
  if (bitmap == blobBitmap) {
    bombPicture = blobMissileBitmap;
    speed = 4;
  } else if (bitmap == walkerBitmap) {
    bombPicture = walkerMissileBitmap;
    speed = 3;
  }

  Sprite* bomb = new Sprite(bombPicture, bombBounds, EdgeVanish);
  bomb->SetVelocity(0, speed);
  // Dropped from under the middle of the alien's frame.
  const int frameWidth = bitmap->width / frameCount;
  bomb->MoveTo(position.left + frameWidth / 2, position.bottom);
  return bomb;
}
