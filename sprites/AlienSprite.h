// A sprite that now and then drops the bomb of its kind.
#pragma once

#include "sprites/Sprite.h"

class AlienSprite : public Sprite {
 public:
  AlienSprite(Bitmap* bitmap, const RECT& bounds, EdgeRule edgeRule);
  ~AlienSprite() override;
  SpriteAction Step() override;
  Sprite* SpawnChild() override;
};
