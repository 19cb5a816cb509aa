#include "demo/format/demo_summary.h"

#include "demo/format/demo_json.h"

namespace demo {

std::string SummaryJson(const Header& header, const Summary& summary) {
  json::Value line{{"version", formatVersion},
                   {"game", json::Printable(header.game)},
                   {"build", json::Printable(header.build)},
                   {"startTick", header.startTick},
                   {"frames", summary.frames},
                   {"rounds", json::RoundsValue(summary.rounds)},
                   {"table", json::TableValue(summary.table)},
                   {"checks", {{"matched", summary.checksMatched}, {"total", summary.checksTotal}}}};
  if (summary.stopped) line["stopped"] = true;
  return line.dump();
}

}  // namespace demo
