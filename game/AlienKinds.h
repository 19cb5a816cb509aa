// The kinds of alien, in one table: each kind's pictures, animation, edge
// rule, how it is placed and set moving when it arrives, and its bomb. A new
// kind is one row here plus its two pictures in their slots.
#pragma once

#include "sprites/Sprite.h"

// One value of a newly arrived alien: a fixed value when `modulus` is 0,
// otherwise (rand() % modulus) * scale + offset.
struct AlienDraw {
  int modulus;
  int scale;
  int offset;
};

struct AlienKind {
  Bitmap** picture;
  Bitmap** bombPicture;
  int frameCount;
  int frameDelay;
  EdgeRule edgeRule;
  // Drawn in this order: the draws are part of the random sequence.
  AlienDraw top;
  AlienDraw left;
  AlienDraw vy;
  AlienDraw vx;
  int bombSpeed;
};

constexpr int alienKindCount = 3;
extern const AlienKind alienKinds[alienKindCount];

// The kind whose picture this is, or null: the sprite is no alien.
const AlienKind* AlienKindOf(const Bitmap* picture);
// A sprite is an alien or a bomb by the picture it draws.
bool IsAlien(const Sprite* sprite);
bool IsBomb(const Sprite* sprite);
