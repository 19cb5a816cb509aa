#include "demo/format/pacing.h"

namespace demo {
namespace {

// The rule. An awake frame is slow when it came more than a quarter of a
// period late (past 42 ms): a host that keeps up wakes within a few
// milliseconds of the due time (the desktop sleeps until then; the page polls
// the clock about every 4 ms, far finer than its 16.7 ms animation frames).
// A busy machine makes a frame late now and then, and a stall (a swap, a
// page in a background tab a moment before it is told it lost the focus)
// makes one very late once; a game slowed down makes most frames late, or
// some frames very late again and again. So a game is refused when
//   - more than a quarter of its awake frames were slow (uniform slow motion:
//     twice as slow puts every frame 34 ms late), or
//   - its frames came later in all than a tenth of its awake time plus five
//     seconds (slow motion saved for the hard moments: ten times as slow for
//     one frame in ten adds three times the game's own time).
// The first needs a hundred slow frames: a game's first seconds on a busy
// machine (the window made, the music loaded) can make a few dozen frames
// late, which in a short game would be a share of it. Time asleep is the player's to take, but
// a pause shows the picture standing still, so pausing again and again is
// slow motion too: a game is refused when it woke up more often than once in
// every twenty awake frames (every 0.7 s of play), beyond twenty times.
constexpr std::uint32_t slowAfterMs = framePeriodMs + framePeriodMs / 4;
constexpr std::uint32_t fewestSlowFrames = 100;
constexpr std::uint64_t lateAllowanceMs = 5000;
constexpr std::uint32_t framesPerSleep = 20;
constexpr std::uint32_t sleepAllowance = 20;

}  // namespace

void PacingCounter::Reading(std::uint32_t tick) {
  if (!haveReading_) {
    haveReading_ = true;
    firstReading_ = tick;
  }
  pacing_.spanMs = tick - firstReading_;
}

void PacingCounter::Frame(std::uint32_t tick, bool sleptSince) {
  const std::uint32_t interval = tick - lastFrame_;
  const bool first = !haveFrame_;
  haveFrame_ = true;
  lastFrame_ = tick;
  if (first) return;
  if (sleptSince) {
    ++pacing_.sleeps;
    return;
  }
  ++pacing_.awakeFrames;
  pacing_.awakeMs += interval;
  if (interval > slowAfterMs) {
    ++pacing_.slowFrames;
    pacing_.lateMs += interval - slowAfterMs;
  }
}

Pacing PacingCounter::Result() const {
  Pacing pacing = pacing_;
  if (pacing.slowFrames >= fewestSlowFrames && pacing.slowFrames * 4ull > pacing.awakeFrames) {
    pacing.verdict = "played in slow motion: " + std::to_string(pacing.slowFrames) + " of " +
                     std::to_string(pacing.awakeFrames) + " frames came more than " +
                     std::to_string(slowAfterMs) + " ms apart, where the game runs one every " +
                     std::to_string(framePeriodMs) + " ms";
  } else if (pacing.lateMs > pacing.awakeMs / 10 + lateAllowanceMs) {
    pacing.verdict = "played in slow motion: frames came " + std::to_string(pacing.lateMs) +
                     " ms late in all over " + std::to_string(pacing.awakeMs) + " ms of play";
  } else if (pacing.sleeps > pacing.awakeFrames / framesPerSleep + sleepAllowance) {
    pacing.verdict = "played in slow motion: paused or left " + std::to_string(pacing.sleeps) + " times in " +
                     std::to_string(pacing.awakeFrames) + " frames";
  }
  return pacing;
}

}  // namespace demo
