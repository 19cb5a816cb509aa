#include "game/AlienKinds.h"

#include "game/GameState.h"
#include "sprites/AlienSprite.h"

namespace {

// Bombs vanish once they lie wholly below row 650.
constexpr RECT bombBounds{0, 0, 1000, 650};

constexpr AlienDraw Fixed(int value) { return {0, 1, value}; }
constexpr AlienDraw Below(int modulus, int offset = 0) { return {modulus, 1, offset}; }
constexpr AlienDraw OneOf(int first, int second) { return {2, second - first, first}; }

}  // namespace

// In the order of the arrival draw: rand() % alienKindCount picks the row.
const AlienKind alienKinds[alienKindCount] = {
    // Anywhere in the upper band, at the left or at x = 600.
    {.picture = &blobBitmap,
     .bombPicture = &blobMissileBitmap,
     .frameCount = 7,
     .frameDelay = 0,
     .edgeRule = EdgeBounce,
     .top = Below(300),
     .left = OneOf(0, 600),
     .vy = Below(7, -2),
     .vx = Below(7, -2),
     .bombSpeed = 4},
    // Anywhere in the upper band, always heading down.
    {.picture = &walkerBitmap,
     .bombPicture = &walkerMissileBitmap,
     .frameCount = 6,
     .frameDelay = 2,
     .edgeRule = EdgeBounce,
     .top = Below(300),
     .left = Below(600),
     .vy = Below(5, 3),
     .vx = Below(5, -2),
     .bombSpeed = 3},
    // Low down, climbing to the right, round the edges.
    {.picture = &rocketBitmap,
     .bombPicture = &rocketMissileBitmap,
     .frameCount = 3,
     .frameDelay = 0,
     .edgeRule = EdgeWrap,
     .top = Fixed(500),
     .left = Below(600),
     .vy = Fixed(-3),
     .vx = Below(7, 3),
     .bombSpeed = 2},
};

// Compared by identity with the picture slots.
const AlienKind* AlienKindOf(const Bitmap* picture) {
  for (const AlienKind& kind : alienKinds) {
    if (*kind.picture == picture) return &kind;
  }
  return nullptr;
}

bool IsAlien(const Sprite* sprite) { return AlienKindOf(sprite->bitmap) != nullptr; }

bool IsBomb(const Sprite* sprite) {
  for (const AlienKind& kind : alienKinds) {
    if (*kind.bombPicture == sprite->bitmap) return true;
  }
  return false;
}

// A picture that is no alien's drops the rocket's bomb.
AlienBomb AlienBombFor(const Bitmap* alienPicture) {
  const AlienKind* kind = AlienKindOf(alienPicture);
  for (const AlienKind& row : alienKinds) {
    if (kind == nullptr && row.picture == &rocketBitmap) kind = &row;
  }
  return AlienBomb{*kind->bombPicture, bombBounds, kind->bombSpeed};
}
