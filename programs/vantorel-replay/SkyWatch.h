// Tells which aliens and bombs appeared in a frame, from what the game shows
// at the end of each frame (game/SkyFacts.h).
#pragma once

#include <vector>

#include "game/SkyFacts.h"

namespace replay {

class SkyWatch {
 public:
  struct Appeared {
    int aliens = 0;
    int bombs = 0;
  };
  // The things at the end of the next frame, and which of them are new.
  // A thing at the address one stood at a frame ago, of the same picture, is
  // that one still, unless it is a bomb that did not fall one step: a bomb
  // removed in a frame may leave its address to a bomb dropped later in the
  // same frame, while an alien is only ever made before anything moves, so
  // no alien takes an address freed in its own frame. `allNew` counts
  // everything as new (the list was emptied in this frame).
  Appeared Look(const std::vector<SkyThing>& now, bool allNew = false);

 private:
  std::vector<SkyThing> before_;
};

}  // namespace replay
