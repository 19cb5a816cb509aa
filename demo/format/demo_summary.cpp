/*
 * Gathers a demo's header and a replay's results into one JSON object, with rounds, checks and
 * pacing nested inside it, and returns it as text.
 */
#include "demo/format/demo_summary.h"

#include "demo/format/demo_json.h"

namespace demo {

namespace {

json::Value RoundsWithFrames(const Summary& summary) {
  json::Value rounds = json::RoundsValue(summary.rounds);
  // Stops at the shorter list: with three rounds and two frame pairs, the third round keeps only
  // its score, lives and baseFell.
  for (std::size_t i = 0; i < rounds.size() && i < summary.roundFrames.size(); ++i) {
    rounds[i]["firstFrame"] = summary.roundFrames[i].first;
    rounds[i]["lastFrame"] = summary.roundFrames[i].last;
  }
  return rounds;
}

json::Value PacingValue(const Pacing& pacing) {
  return json::Value{{"spanMs", pacing.spanMs},   {"awakeFrames", pacing.awakeFrames},
                     {"awakeMs", pacing.awakeMs}, {"slowFrames", pacing.slowFrames},
                     {"lateMs", pacing.lateMs},   {"sleeps", pacing.sleeps},
                     {"verdict", pacing.verdict}};
}

}  // namespace

std::string SummaryJson(const Header& header, const Summary& summary) {
  // Each brace pair of a name and a value becomes a member, printed in the order given here.
  json::Value line{{"version", formatVersion},
                   {"game", json::Printable(header.game)},
                   {"build", json::Printable(header.build)},
                   {"startTick", header.startTick},
                   {"session", header.session},
                   {"seed", summary.seed},
                   {"frames", summary.frames},
                   {"rounds", RoundsWithFrames(summary)},
                   {"table", json::TableValue(summary.table)},
                   {"checks", {{"matched", summary.checksMatched}, {"total", summary.checksTotal}}},
                   {"pacing", PacingValue(summary.pacing)}};
  // Added last, so it follows pacing; a reader must take its absence as false.
  if (summary.stopped) line["stopped"] = true;
  // Without an indent argument, dump() puts no line breaks in the text.
  return line.dump();
}

}  // namespace demo
