/*
 * Finds new arrivals by matching each frame's things against the list kept from the call before,
 * so Look must see every frame in order.
 */
#include "programs/vantorel-replay/SkyWatch.h"

#include <algorithm>

namespace replay {
namespace {

bool StillThere(const SkyThing& before, const SkyThing& now) {
  if (before.id != now.id || before.picture != now.picture || before.bomb != now.bomb) return false;
  // A bomb last at top 100 with velocity y 5 must now be at 105; anywhere else it counts as new.
  if (!now.bomb) return true;
  // A bomb falls straight at its own speed, and never stops.
  return now.position.left == before.position.left + before.velocity.x &&
         now.position.top == before.position.top + before.velocity.y;
}

}  // namespace

SkyWatch::Appeared SkyWatch::Look(const std::vector<SkyThing>& now, bool allNew) {
  Appeared appeared;
  for (const SkyThing& thing : now) {
    const bool known = !allNew && std::any_of(before_.begin(), before_.end(), [&](const SkyThing& before) {
      return StillThere(before, thing);
    });
    if (known) continue;
    ++(thing.bomb ? appeared.bombs : appeared.aliens);
  }
  // Kept even when allNew is set, since the next frame compares against this one.
  before_ = now;
  return appeared;
}

}  // namespace replay
