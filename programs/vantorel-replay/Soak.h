// A long replay with input made up as it goes: random steering and firing,
// Enter now and then (which starts rounds and cuts end-of-round pauses
// short) and the odd focus switch, all from one seed, so a soak that finds
// something can be run again exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs/vantorel-replay/KeyScript.h"
#include "programs/vantorel-replay/Replay.h"

namespace replay {

class SoakInputs : public InputSource {
 public:
  explicit SoakInputs(std::uint64_t seed) : state_(seed) {}
  FrameInput ForFrame(int frame) override;

 private:
  unsigned Below(unsigned bound);

  std::uint64_t state_;
  int segmentLeft_ = 0;  // frames the current keys are still held
  unsigned keys_ = 0;
};

struct SoakSettings {
  std::uint64_t seed = 0;
  DWORD startTick = 0;
  int frames = 1;
  std::size_t spriteLimit = 500;  // more sprites than this at the end of a frame fails the soak
  std::ostream* dump = nullptr;
  std::vector<Shot> shots;
  const ResourceModule* resources = &executableResources;
};

struct SoakReport {
  ReplayOutcome outcome;
  std::size_t maxSprites = 0;
  int maxSpritesFrame = 0;
  int roundsStarted = 0;
  int roundsLost = 0;
  int roundsWon = 0;
  int attractReturns = 0;
  int focusSwitches = 0;
  std::string finalState;  // the game's counters after the last frame
};

SoakReport RunSoak(const SoakSettings& settings);
void PrintSoakReport(const SoakSettings& settings, const SoakReport& report, std::ostream& out);

}  // namespace replay
