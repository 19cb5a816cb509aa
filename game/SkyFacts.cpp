/*
 * Walks the sprite list once, copying out each alien's and bomb's place and motion.
 */
#include "game/SkyFacts.h"

#include "engine/GameEngine.h"
#include "game/AlienKinds.h"
#include "game/GameState.h"
#include "sprites/Sprite.h"

std::vector<SkyThing> ReadSkyFacts() {
  std::vector<SkyThing> things;
  if (engine == nullptr) return things;
  for (const Sprite* sprite : engine->sprites) {
    const bool bomb = IsBomb(sprite);
    // The ship, base, missiles and explosions match neither test.
    if (!bomb && !IsAlien(sprite)) continue;
    things.push_back(SkyThing{sprite, bomb, sprite->bitmap, sprite->position, sprite->velocity});
  }
  return things;
}
