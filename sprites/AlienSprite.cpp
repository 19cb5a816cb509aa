#include "sprites/AlienSprite.h"

#include "graphics/Bitmap.h"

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

Sprite* AlienSprite::SpawnChild() {
  const AlienBomb kind = AlienBombFor(bitmap);
  Sprite* bomb = new Sprite(kind.picture, kind.bounds, EdgeVanish);
  bomb->SetVelocity(0, kind.speed);
  // Dropped from under the middle of the alien's frame.
  const int frameWidth = bitmap->width / frameCount;
  bomb->MoveTo(position.left + frameWidth / 2, position.bottom);
  return bomb;
}
