// The one line of JSON that sums up a playback: the demo's version, game,
// build and start, then what the replay reached (frames, rounds, the table at
// the end) and how many checks matched. The replay tool prints it; the page
// and the score table read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"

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
};

std::string SummaryJson(const Header& header, const Summary& summary);

}  // namespace demo
