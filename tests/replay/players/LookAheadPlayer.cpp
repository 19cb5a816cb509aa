#include "tests/replay/players/LookAheadPlayer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "platform/hosts/pass_through_seam.h"
#include "sprites/Sprite.h"

namespace players {
namespace {

// Nobody sees a look ahead: its game draws nothing, which changes nothing
// else in it and saves most of a frame's work.
class Unseen final : public host::ScopedPassThroughSeam {
 public:
  bool DrawingWanted() override { return false; }
};

bool InRound() { return attractMode == 0 && gameOver == 0 && playerShip != nullptr; }

// Steers the ship's speed towards `wanted`; the speed stays when neither arrow is down.
unsigned Towards(int wanted) {
  const int now = playerShip->velocity.x;
  if (now > wanted) return replay::KeyLeft;
  if (now < wanted) return replay::KeyRight;
  return 0;
}

}  // namespace

LookAheadPlayer::LookAheadPlayer(int frames, int horizon, int every, int loseFrom)
    : frames_(frames), horizon_(horizon), every_(every), loseFrom_(loseFrom) {}

// Points, with each of the base's hits at its share of what its fall is worth
// (5), and a life at 1000.
long LookAheadPlayer::Value() { return score + 5L * (1000 - baseHitPoints) - 1000L * (3 - livesLeft); }

unsigned LookAheadPlayer::Steering(Policy policy) {
  switch (policy) {
    case Policy::Left:
      return replay::KeyLeft;
    case Policy::Right:
      return replay::KeyRight;
    case Policy::Brake:
      return Towards(0);
    case Policy::UnderTheBase: {
      // Where the base will be when a missile fired now reaches it.
      const RECT& base = enemyBase->position;
      const int aim = (base.left + base.right) / 2 + enemyBase->velocity.x * 30;
      const int gun = playerShip->position.left + 40;
      return Towards(std::clamp((aim - gun) / 4, -24, 26));
    }
  }
  return 0;
}

LookAheadPlayer::Policy LookAheadPlayer::Choose(int frame) {
  const bool worst = frame >= loseFrom_;
  long best = 0;
  Policy chosen = policy_;
  bool any = false;
  for (Policy policy : policies) {
    int answer[2];
    if (pipe(answer) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(answer[0]);
      new Unseen;  // for the child's short life
      answerTo_ = answer[1];
      answerBefore_ = frame + horizon_;
      return policy;
    }
    close(answer[1]);
    long value = 0;
    const bool read = child > 0 && ::read(answer[0], &value, sizeof value) == sizeof value;
    close(answer[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    // The first of equals wins, in the order of `policies`.
    if (read && (!any || (worst ? value < best : value > best))) {
      best = value;
      chosen = policy;
      any = true;
    }
  }
  return chosen;
}

replay::FrameInput LookAheadPlayer::ForFrame(int frame) {
  if (answerTo_ >= 0 && (frame >= answerBefore_ || !InRound())) {
    // The child's look ahead is over, or its round ended on the way.
    const long value = Value();
    const bool written = write(answerTo_, &value, sizeof value) == sizeof value;
    _exit(written ? 0 : 1);
  }
  replay::FrameInput input;
  input.keys = replay::KeySpace | replay::KeyEnter;
  if (!InRound()) return input;
  const bool decides = answerTo_ < 0 && frame % every_ == 0 && frame + horizon_ <= frames_;
  if (decides) policy_ = Choose(frame);
  input.keys |= Steering(policy_);
  return input;
}

}  // namespace players
