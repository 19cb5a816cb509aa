// How the frames of a played game were paced, and whether that looks like
// real play or like a game slowed down to give its player more time.
//
// The frame loop runs a frame once the clock is past the one before plus the
// game's frame delay; while the game is asleep (its window lost the focus, or
// the player paused with P) no frame runs and the clock goes on. A replay
// tells the counter each frame's clock reading and whether the game slept
// since the frame before; the intervals between awake frames are what a
// player cannot stretch without it showing.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

// The game's frame delay (33 ms) and the loop's strict comparison: awake
// frames come every 34 ms on a host that keeps up.
constexpr std::uint32_t framePeriodMs = 34;

struct Pacing {
  std::uint32_t spanMs = 0;       // the last reading of the clock minus the first
  std::uint32_t awakeFrames = 0;  // frames that followed an awake frame directly
  std::uint64_t awakeMs = 0;      // the time between those frames and the ones before
  std::uint32_t slowFrames = 0;   // of them, the ones that came late (PacingRule)
  std::uint64_t lateMs = 0;       // how late, added up
  std::uint32_t sleeps = 0;       // frames the game woke up for, after focus lost or a pause
  std::string verdict;            // empty for real play; otherwise why not
};

class PacingCounter {
 public:
  // Each reading of the clock the game took, in order.
  void Reading(std::uint32_t tick);
  // A frame began at `tick`; `sleptSince` when the game was asleep at some
  // moment since the frame before (or there was none).
  void Frame(std::uint32_t tick, bool sleptSince);
  // The figures so far, with the verdict.
  Pacing Result() const;

 private:
  Pacing pacing_;
  bool haveReading_ = false;
  std::uint32_t firstReading_ = 0;
  bool haveFrame_ = false;
  std::uint32_t lastFrame_ = 0;
};

}  // namespace demo
