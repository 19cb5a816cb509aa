/*
 * Runs a replay on made-up input and gathers what happened into one SoakReport. RunSoak chains
 * SoakInputs into CountingInputs, hands that to RunReplay, and hooks a callback to the end of each
 * frame, where RoundWatcher compares the game's global modes with those of the frame before. The
 * helpers write straight into the report through references, so its counts build up while
 * RunReplay is still running. PrintSoakReport then only formats the result.
 */
#include "programs/vantorel-replay/Soak.h"

#include <sstream>

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "platform/hosts/headless/headless.h"

namespace replay {
namespace {

// Counts what the game did between frames by comparing its modes.
class RoundWatcher {
 public:
  explicit RoundWatcher(SoakReport& report) : report_(report) {}

  void AfterFrame() {
    if (previousAttract_ != 0 && attractMode == 0) ++report_.roundsStarted;
    // Only outside attract mode: a return to attract mode that clears gameOver would otherwise
    // count as a start.
    if (previousGameOver_ != 0 && gameOver == 0 && attractMode == 0) ++report_.roundsStarted;
    if (previousAttract_ == 0 && attractMode != 0) ++report_.attractReturns;
    if (previousGameOver_ == 0 && gameOver != 0) {
      // gameOver alone does not tell how the round ended: 0 lives left is a loss, 2 a win.
      if (livesLeft <= 0) {
        ++report_.roundsLost;
      } else {
        ++report_.roundsWon;
      }
    }
    // Saved after the comparisons, so a change counts once, in the frame where it shows.
    previousAttract_ = attractMode;
    previousGameOver_ = gameOver;
  }

 private:
  SoakReport& report_;
  int previousAttract_ = 1;  // the game starts in attract mode
  int previousGameOver_ = 0;
};

class CountingInputs : public InputSource {
 public:
  CountingInputs(InputSource& source, int& focusSwitches) : source_(source), focusSwitches_(focusSwitches) {}
  FrameInput ForFrame(int frame) override {
    FrameInput input = source_.ForFrame(frame);
    focusSwitches_ += input.focusSwitches;
    return input;
  }

 private:
  InputSource& source_;
  int& focusSwitches_;
};

std::string DescribeGame(int frame) {
  std::ostringstream state;
  state << "frame " << frame << ", tick " << headless::CurrentTick() << ", attractMode " << attractMode
        << ", gameOver " << gameOver << ", endDelay " << endDelay << ", score " << score << ", livesLeft "
        << livesLeft << ", baseHitPoints " << baseHitPoints << ", spawnOdds " << spawnOdds << ", sprites "
        << (GameEngine::current ? GameEngine::current->sprites.size() : 0) << ", highScores " << highScores[0]
        << " " << highScores[1] << " " << highScores[2] << " " << highScores[3] << " " << highScores[4];
  return state.str();
}

}  // namespace

// SplitMix64: small, fast, and the same on every compiler and library, which
// the standard distributions are not.
unsigned SoakInputs::Below(unsigned bound) {
  // The state advances by a fixed step and the mixing works on a copy, so each call depends only
  // on the seed and the number of calls before it.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Gives 0 to bound - 1; bound must not be 0.
  return static_cast<unsigned>(z % bound);
}

// The frame number is ignored: each call draws the next numbers, so repeating a run takes the same
// calls in the same order.
FrameInput SoakInputs::ForFrame(int) {
  if (segmentLeft_ == 0) {
    // One segment in eight is an Enter press of 1 to 3 frames; the others steer for 1 to 40
    // frames, two in three of them firing.
    if (Below(8) == 0) {
      // A short press: a round starts, or a pause ends early.
      keys_ = KeyEnter | (Below(2) ? KeySpace : 0u);
      segmentLeft_ = 1 + static_cast<int>(Below(3));
    } else {
      constexpr unsigned steering[] = {0, KeyLeft, KeyRight, KeyLeft | KeyRight};
      keys_ = steering[Below(4)] | (Below(3) != 0 ? KeySpace : 0u);
      segmentLeft_ = 1 + static_cast<int>(Below(40));
    }
  }
  --segmentLeft_;

  FrameInput input;
  input.keys = keys_;
  // Drawn on every frame, also while keys are held: about one frame in 2000 switches focus, and a
  // quarter of those do it twice.
  if (Below(2000) == 0) input.focusSwitches = Below(4) == 0 ? 2 : 1;
  return input;
}

SoakReport RunSoak(const SoakSettings& settings) {
  SoakReport report;
  SoakInputs random(settings.seed);
  CountingInputs inputs(random, report.focusSwitches);
  RoundWatcher rounds(report);

  ReplaySettings replay;
  replay.startTick = settings.startTick;
  replay.frames = settings.frames;
  replay.input = &inputs;
  replay.dump = settings.dump;
  replay.shots = settings.shots;
  replay.resources = settings.resources;
  replay.afterFrame = [&](int frame) -> std::string {
    const std::size_t sprites = GameEngine::current ? GameEngine::current->sprites.size() : 0;
    // Strictly greater, so the first frame to reach the maximum is the one reported.
    if (sprites > report.maxSprites) {
      report.maxSprites = sprites;
      report.maxSpritesFrame = frame;
    }
    rounds.AfterFrame();
    if (frame == settings.frames) report.finalState = DescribeGame(frame);
    // With a limit of 500, 500 sprites pass and 501 fail. Checked last, so the failing frame is
    // already in the counts.
    if (sprites > settings.spriteLimit) {
      report.finalState = DescribeGame(frame);
      return std::to_string(sprites) + " sprites after frame " + std::to_string(frame) + ", more than " +
             std::to_string(settings.spriteLimit);
    }
    return {};
  };
  // Only outcome is assigned here, which leaves the counts written during the run intact.
  report.outcome = RunReplay(replay);
  return report;
}

void PrintSoakReport(const SoakSettings& settings, const SoakReport& report, std::ostream& out) {
  out << "soak: seed " << settings.seed << ", start tick " << settings.startTick << ", "
      << report.outcome.framesRun << " of " << settings.frames << " frames\n";
  out << "maximum sprites: " << report.maxSprites << " (frame " << report.maxSpritesFrame << "), limit "
      << settings.spriteLimit << "\n";
  out << "rounds: " << report.roundsStarted << " started, " << report.roundsLost << " lost, "
      << report.roundsWon << " won, " << report.attractReturns
      << " back to attract mode; focus switches: " << report.focusSwitches << "\n";
  if (!report.finalState.empty()) out << "final: " << report.finalState << "\n";
}

}  // namespace replay
