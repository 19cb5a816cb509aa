// What a person playing sees coming: the aliens and bombs in play. The replay
// tool reads it after each frame for its plausibility figures, the way the
// recorder reads DemoFacts; reading it changes nothing in the game.
#pragma once

#include <vector>

#include "platform/win32.h"

struct SkyThing {
  // The sprite's address: the same thing from frame to frame only while the
  // sprite lives, since a sprite made later may be given a freed address.
  const void* id = nullptr;
  bool bomb = false;  // otherwise an alien
  const void* picture = nullptr;
  RECT position{};
  POINT velocity{};
};

// In the sprite list's order; empty before the engine exists and after it is gone.
std::vector<SkyThing> ReadSkyFacts();
