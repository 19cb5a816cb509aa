#include "tests/replay/players/HumanLikePlayer.h"

#include <cstdlib>
#include <limits>

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "game/SkyFacts.h"
#include "sprites/Sprite.h"

namespace players {
namespace {

// How near an alien may come to the ship, across and above, before it is dodged.
constexpr int dodgeAcross = 120;
constexpr int dodgeAbove = 200;
// One answer in this many is missed.
constexpr unsigned missOneIn = 8;

}  // namespace

HumanLikePlayer::HumanLikePlayer(std::uint64_t seed, const replay::FigureWatch* watch)
    : state_(seed ^ 0x9E3779B97F4A7C15ull), watch_(watch) {}

// xorshift64*: small, and the same everywhere.
unsigned HumanLikePlayer::Below(unsigned bound) {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<unsigned>((state_ * 2685821657736338717ull) >> 33) % bound;
}

// What it would do now with no delay at all.
unsigned HumanLikePlayer::Wanted(int frame) {
  unsigned keys = replay::KeySpace;
  if (attractMode != 0 || gameOver != 0 || playerShip == nullptr) {
    // Enter now and then: it starts a round, and cuts the pause short.
    if (frame % 45 < 4) keys |= replay::KeyEnter;
    return keys;
  }
  const int gun = playerShip->position.left + 40;
  const int ship = (playerShip->position.left + playerShip->position.right) / 2;
  int target = gun;
  int nearest = std::numeric_limits<int>::max();
  for (const SkyThing& thing : ReadSkyFacts()) {
    if (thing.bomb) continue;
    const int middle = (thing.position.left + thing.position.right) / 2;
    const int across = std::abs(middle - ship);
    if (across < dodgeAcross && thing.position.bottom > playerShip->position.top - dodgeAbove) {
      // Away from it, whatever else there is.
      return keys | (middle > ship ? replay::KeyLeft : replay::KeyRight);
    }
    if (across < nearest) {
      nearest = across;
      target = middle;
    }
  }
  const int speed = playerShip->velocity.x;
  const int wanted = std::max(-12, std::min(12, (target - gun) / 8));
  if (speed > wanted + 2) keys |= replay::KeyLeft;
  if (speed < wanted - 2) keys |= replay::KeyRight;
  return keys;
}

replay::FrameInput HumanLikePlayer::ForFrame(int frame) {
  const std::optional<std::uint32_t> unanswered = watch_->Counter().Unanswered();
  if (unanswered != noticed_) {
    noticed_ = unanswered;
    if (unanswered) {
      unsigned delay = shortestDelay + Below(14);
      // Missed at first, noticed later.
      if (Below(missOneIn) == 0) delay += 20 + Below(40);
      dueAt_ = *unanswered + delay;
    }
  }
  const bool free = !unanswered || static_cast<std::uint32_t>(frame) >= dueAt_;
  if (free) held_ = Wanted(frame);
  replay::FrameInput input;
  input.keys = held_;
  return input;
}

}  // namespace players
