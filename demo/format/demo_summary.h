// The one line of JSON that sums up a playback: the demo's version, game,
// build, start and session, then what the replay reached (frames, rounds, the table at
// the end) and how many checks matched. The replay tool prints it; the page
// and the score table read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"
#include "demo/format/pacing.h"

namespace demo {

struct Summary {
  std::uint32_t frames = 0;
  std::vector<Round> rounds;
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
