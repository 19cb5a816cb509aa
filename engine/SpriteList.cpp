// The z-ordered sprite list: insertion, the per-frame pass, the touch test,
// painting and emptying.
//
// Hooks called during the pass may insert sprites, which can grow the storage
// and shift members, so the pass walks by index and never holds an iterator or
// a reference into the list across a call that may insert.
#include <algorithm>

#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "sprites/Sprite.h"

namespace {

// Where `sprite` stands now, searching from `from`. Only insertions happen
// while a sprite is being served, so it can only have moved towards the end.
// Returns the list's size if it is gone, which ends the pass.
std::size_t IndexFrom(const std::vector<Sprite*>& sprites, std::size_t from, const Sprite* sprite) {
  std::size_t index = from;
  while (index < sprites.size() && sprites[index] != sprite) ++index;
  return index;
}

bool HitBoxesTouch(const RECT& tested, const RECT& member) {
  // All four sides count as inside: rectangles that share only an edge touch.
  return tested.left <= member.right && member.left <= tested.right && tested.top <= member.bottom &&
         member.top <= tested.bottom;
}

}  // namespace

void GameEngine::InsertSprite(Sprite* sprite) {
  if (sprite == nullptr) return;
  // Before the first member with a greater z order: equal z orders keep their insertion order.
  auto place = std::find_if(sprites.begin(), sprites.end(),
                            [sprite](const Sprite* member) { return member->zOrder > sprite->zOrder; });
  sprites.insert(place, sprite);
}

void GameEngine::StepSprites() {
  // The bound is re-read every time: sprites inserted after the current one are stepped in this pass.
  for (std::size_t index = 0; index < sprites.size();) {
    Sprite* sprite = sprites[index];
    RECT before = sprite->position;
    SpriteAction action = sprite->Step();

    if (action & ActionSpawn) {
      InsertSprite(sprite->SpawnChild());
      index = IndexFrom(sprites, index, sprite);
    }

    if (action & ActionRemove) {
      OnSpriteRemoved(sprite);
      index = IndexFrom(sprites, index, sprite);
      if (index == sprites.size()) return;
      // The follower moves up into this slot and is served next.
      sprites.erase(sprites.begin() + static_cast<std::ptrdiff_t>(index));
      delete sprite;
      continue;
    }

    if (FindTouchingSprite(sprite)) sprite->SetPosition(before);
    index = IndexFrom(sprites, index, sprite) + 1;
  }
}

BOOL GameEngine::FindTouchingSprite(Sprite* tested) {
  for (std::size_t index = 0; index < sprites.size(); ++index) {
    Sprite* member = sprites[index];
    if (member == tested) continue;
    // Only the first touching member is reported, whatever the hook answers.
    if (HitBoxesTouch(tested->hitBox, member->hitBox)) return OnSpritesTouch(member, tested);
  }
  return FALSE;
}

void GameEngine::PaintSprites(HDC dc) {
  // Front to back: later members are drawn over earlier ones.
  for (std::size_t index = 0; index < sprites.size(); ++index) sprites[index]->Paint(dc);
}

void GameEngine::DeleteAllSprites() {
  while (!sprites.empty()) {
    Sprite* first = sprites.front();
    sprites.erase(sprites.begin());
    delete first;
  }
}
