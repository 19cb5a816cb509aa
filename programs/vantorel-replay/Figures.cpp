/*
 * Gathers counts over the frames of a round and turns them into its figures. AddFrame clears the
 * counts when a round begins, adds to them while it runs, and calls FinishRound when the pause
 * starts. Frame numbers must ascend, since reactions are their unsigned differences.
 */
#include "programs/vantorel-replay/Figures.h"

#include <algorithm>
#include <cmath>

namespace replay {
namespace {

double Rounded(double value, double places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

}  // namespace

void FigureCounter::AddFrame(std::uint32_t frame, const FigureFrame& facts) {
  // The pause's first frame ends the round, as the recorder counts rounds.
  const bool ended = facts.roundOver && !wasOver_;
  wasOver_ = facts.roundOver;
  if (Begins(facts)) {
    counting_ = true;
    haveLives_ = false;
    frames_ = changes_ = fireFrames_ = 0;
    livesLost_ = aliensMet_ = 0;
    unanswered_.reset();
    reactions_.clear();
  }

  if (counting_) {
    ++frames_;
    if (facts.fireHeld) ++fireFrames_;
    if (haveLives_ && facts.lives < lives_) livesLost_ += lives_ - facts.lives;
    lives_ = facts.lives;
    haveLives_ = true;
    // The keys were read before anything of this frame appeared.
    if (facts.keysChanged) {
      ++changes_;
      // An appearance in frame 10 answered in frame 14 gives a reaction of 4.
      if (unanswered_) reactions_.push_back(frame - *unanswered_);
      unanswered_.reset();
    }
    if (facts.aliensAppeared + facts.bombsAppeared > 0 && !unanswered_) unanswered_ = frame;
    aliensMet_ += facts.aliensAppeared;
  }

  if (ended) {
    FinishRound();
  } else if (counting_ && !facts.inRound) {
    // Left without an end the recorder counts: no figures.
    counting_ = false;
  }
}

void FigureCounter::FinishRound() {
  demo::RoundFigures figures;
  if (counting_) {
    if (!reactions_.empty()) {
      std::sort(reactions_.begin(), reactions_.end());
      figures.reactionShortest = reactions_.front();
      // With four reactions the index is (4 - 1) / 2 = 1, the second smallest.
      figures.reactionMedian = reactions_[(reactions_.size() - 1) / 2];
    }
    const double seconds = frames_ * figureFrameMs / 1000.0;
    // 300 frames last 9.9 seconds, so 12 changes give 1.21.
    if (seconds > 0) figures.keyChangesPerSecond = Rounded(changes_ / seconds, 2);
    if (frames_ > 0) figures.fireShare = Rounded(static_cast<double>(fireFrames_) / frames_, 3);
    figures.livesLost = livesLost_;
    figures.aliensMet = aliensMet_;
  }
  // Stored even when no frames were counted, so a round that ends this way still has an entry,
  // with its figures left at their defaults.
  finished_.push_back(figures);
  counting_ = false;
  unanswered_.reset();
}

}  // namespace replay
