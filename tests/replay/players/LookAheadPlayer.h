// A player that looks ahead: every few frames of a round it forks the game
// once for each of four steering policies, plays each child on for a fixed
// number of frames, and keeps the policy whose child did best. It holds fire
// and Enter throughout. Everything it does follows from the game, which
// follows from its start tick, so a run is repeated exactly.
#pragma once

#include <limits>

#include "programs/vantorel-replay/KeyScript.h"

namespace players {

class LookAheadPlayer : public replay::InputSource {
 public:
  // `frames` is the run's length: no child is asked to play past it. From
  // `loseFrom` on it keeps the policy that does worst, which ends a round
  // soon: a short run that wants a finished round asks for it.
  LookAheadPlayer(int frames, int horizon = 40, int every = 5,
                  int loseFrom = std::numeric_limits<int>::max());
  replay::FrameInput ForFrame(int frame) override;

 private:
  enum class Policy { Left, Right, Brake, UnderTheBase };
  static constexpr Policy policies[] = {Policy::UnderTheBase, Policy::Left, Policy::Right, Policy::Brake};

  Policy Choose(int frame);
  static unsigned Steering(Policy policy);
  static long Value();

  int frames_;
  int horizon_;
  int every_;
  int loseFrom_;
  Policy policy_ = Policy::UnderTheBase;
  // In a child: where its answer goes, and the frame it is due before.
  int answerTo_ = -1;
  int answerBefore_ = 0;
};

}  // namespace players
