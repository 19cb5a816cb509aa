// Plausibility figures of each finished round of a replayed demo: how soon
// and how often the keys change, how much fire is held, what was lost and
// met. They are shown to the people who review a score table beside the
// round, and decide nothing.
//
// The words, exactly:
// - A round runs from the first frame at whose end a round is played (after
//   a frame at whose end none was) to the first frame at whose end the
//   end-of-round pause has begun, both included. A round the demo ends in
//   the middle of has no figures, as it is no finished round.
// - An appearance is an alien or a bomb in the sprite list at the end of a
//   round's frame that was not there at the end of the frame before; at the
//   end of a round's first frame everything is new, as the round began by
//   emptying the list.
// - The keys are Left, Right, Space and Enter as the game reads them (it
//   polls them in each frame, though not always all of them: Right is not
//   read while Left is down, nor Space within two frames of a shot), and the
//   joystick's mask as the engine makes it from its reading. A change of
//   keys is a frame in which the game reads one of them differently from its
//   previous reading of that same key; a first reading is no change.
// - A reaction: a change of keys in a round's frame answers every appearance
//   of that round in an earlier frame that no change has answered yet (the
//   keys are read before anything moves in a frame, so an appearance is
//   answered by a change in a later frame only). It is one reaction, of the
//   frames from the earliest of them to the change. Appearances that no
//   change answers before the round ends give no reaction: a reaction that
//   never came is left out, not counted as long.
// - reactionShortest: the least reaction; reactionMedian: the lower middle
//   one of them in order; both none without a reaction.
// - keyChangesPerSecond: the round's changes of keys over its length at the
//   game's pace (a frame every 33 ms), whatever the demo's own pacing, which
//   the pacing figures judge; two decimals.
// - fireShare: the share of the round's frames at whose end Space, as the
//   game last read it, was held; three decimals.
// - livesLost: the falls of the lives from one of the round's frames to the
//   next; aliensMet: the aliens among the round's appearances.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "demo/format/demo_summary.h"

namespace replay {

// The game's length of a frame, in milliseconds.
constexpr int figureFrameMs = 33;

// What one frame tells the figures, at its end.
struct FigureFrame {
  bool inRound = false;    // a round is played: neither the title screen nor the pause
  bool roundOver = false;  // the end-of-round pause
  int lives = 0;
  int aliensAppeared = 0;
  int bombsAppeared = 0;
  bool keysChanged = false;  // a change of keys in this frame
  bool fireHeld = false;     // Space, as the game last read it
};

// Takes the frames in order, one call each, and keeps the figures of each
// round as it finishes.
class FigureCounter {
 public:
  void AddFrame(std::uint32_t frame, const FigureFrame& facts);
  // Whether a frame with these facts, added next, begins a round: everything
  // in the sprite list at its end appeared in it.
  bool Begins(const FigureFrame& facts) const { return facts.inRound && !counting_; }
  // The earliest appearance of the round under way that no change of keys
  // has answered yet.
  std::optional<std::uint32_t> Unanswered() const { return unanswered_; }
  const std::vector<demo::RoundFigures>& Finished() const { return finished_; }

 private:
  void FinishRound();

  bool counting_ = false;  // a round is under way
  bool wasOver_ = false;
  bool haveLives_ = false;
  int lives_ = 0;
  std::uint32_t frames_ = 0;
  std::uint32_t changes_ = 0;
  std::uint32_t fireFrames_ = 0;
  int livesLost_ = 0;
  int aliensMet_ = 0;
  std::optional<std::uint32_t> unanswered_;
  std::vector<std::uint32_t> reactions_;
  std::vector<demo::RoundFigures> finished_;
};

}  // namespace replay
