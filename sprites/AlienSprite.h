// A sprite that now and then drops the bomb of its kind.
#pragma once

#include "sprites/Sprite.h"

// The bomb an alien drops: its picture, the bounds it lives in and how many
// pixels it falls a step. It starts under the middle of the alien's frame.
struct AlienBomb {
  Bitmap* picture;
  RECT bounds;
  int speed;
};

// Told by the alien's picture. The game defines it, as it defines the
// engine's hooks; a picture it does not know still drops a bomb.
AlienBomb AlienBombFor(const Bitmap* alienPicture);

class AlienSprite : public Sprite {
 public:
  AlienSprite(Bitmap* bitmap, const RECT& bounds, EdgeRule edgeRule);
  ~AlienSprite() override;
  SpriteAction Step() override;
  Sprite* SpawnChild() override;
};
