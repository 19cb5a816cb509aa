// The one line of JSON that sums up a playback: the demo's version, game,
// build, start and session, then what the replay reached (frames, rounds, the table at
// the end) and how many checks matched. The replay tool prints it; the page
// and the score table read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"
#include "demo/format/pacing.h"

namespace demo {

// A finished round's plausibility figures, for the people who review a score
// table; never a verdict. The replay tool computes them
// (programs/vantorel-replay/Figures.h says what each one is).
struct RoundFigures {
  std::optional<std::uint32_t> reactionShortest;  // frames; none without a reaction
  std::optional<std::uint32_t> reactionMedian;
  double keyChangesPerSecond = 0;
  double fireShare = 0;  // 0 to 1
  int livesLost = 0;
  int aliensMet = 0;
};

struct Summary {
  std::uint32_t frames = 0;
  std::vector<Round> rounds;
  // Beside `rounds`, when the figures were computed: each round's "figures".
  std::vector<RoundFigures> roundFigures;
  Table table{};
  std::uint32_t checksMatched = 0;
  std::uint32_t checksTotal = 0;
  // Ended early by the person watching (or the window's close) at `frames`;
  // the line says so only then.
  bool stopped = false;
  // What the game's start-up seeded its random numbers with in the replay.
  std::uint32_t seed = 0;
  Pacing pacing;
  // The first and last frame of each finished round, beside `rounds`: the
  // frame it began in and the frame it ended in.
  struct Frames {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  std::vector<Frames> roundFrames;
};

std::string SummaryJson(const Header& header, const Summary& summary);

}  // namespace demo
