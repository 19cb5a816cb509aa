// Scripted play with a person's delays: it wants to stand under the nearest
// alien and to keep out of the way of one coming low, but changes its keys
// only when it has "seen" what appeared: 12 to 25 frames after the earliest
// alien or bomb it has not yet answered, with jitter, and now and then it
// misses one and answers it only much later. With nothing unanswered it
// acts at once. It holds fire throughout and presses Enter between rounds.
// Its delays come from its seed, the game from the start tick.
#pragma once

#include <cstdint>
#include <optional>

#include "programs/vantorel-replay/FigureWatch.h"
#include "programs/vantorel-replay/KeyScript.h"

namespace players {

// The shortest delay it ever takes to answer, in frames.
constexpr int shortestDelay = 12;

class HumanLikePlayer : public replay::InputSource {
 public:
  // `watch` sees what appears, as the figures see it; it must outlive the player.
  HumanLikePlayer(std::uint64_t seed, const replay::FigureWatch* watch);
  replay::FrameInput ForFrame(int frame) override;

 private:
  unsigned Below(unsigned bound);
  static unsigned Wanted(int frame);

  std::uint64_t state_;
  const replay::FigureWatch* watch_;
  std::optional<std::uint32_t> noticed_;  // the unanswered appearance the delay runs from
  std::uint32_t dueAt_ = 0;
  unsigned held_ = replay::KeySpace;
};

}  // namespace players
