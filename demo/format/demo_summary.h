// The one line of JSON that sums up a playback: the demo's version, game,
// build and start, then what the replay reached (frames, rounds, the table at
// the end) and how many checks matched. The replay tool prints it; the page
// and the score table read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"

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
};

std::string SummaryJson(const Header& header, const Summary& summary);

}  // namespace demo
