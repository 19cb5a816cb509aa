/*
 * Compares two demos of one session by what they recorded. Disagreement reads both, gathers each
 * one's checks by frame, then compares headers, checks at shared frames and rounds both hold, and
 * returns the first difference found as text. What only one demo holds is not compared, so one may
 * run longer than the other.
 */
#include "programs/vantorel-scores/verify/SameGame.h"

#include <algorithm>
#include <map>

#include "demo/format/demo_file.h"

namespace scores {

namespace {

// Each check is read relative to the frame of the one before, starting from 0, so they must be
// read in order, and one unreadable check fails the whole demo.
bool Checks(const demo::Demo& read, std::map<std::uint32_t, demo::Check>* checks) {
  demo::ChannelReader in(read.channels[demo::CheckChannel], 0);
  std::uint32_t frame = 0;
  while (!in.AtEnd()) {
    demo::Check check;
    if (!demo::ReadCheck(in, frame, &check)) return false;
    frame = check.frame;
    (*checks)[frame] = check;
  }
  return true;
}

}  // namespace

std::string Disagreement(std::string_view earlier, std::string_view later) {
  demo::Demo first;
  demo::Demo second;
  demo::ReadError error;
  std::map<std::uint32_t, demo::Check> firstChecks;
  std::map<std::uint32_t, demo::Check> secondChecks;
  // A demo that cannot be read counts as a disagreement, never as a match.
  if (!demo::ReadDemo(earlier, &first, &error) || !demo::ReadDemo(later, &second, &error) ||
      !Checks(first, &firstChecks) || !Checks(second, &secondChecks))
    return "the demo cannot be compared with its session's earlier demo";
  const std::string forged = " from its session's earlier demo: it is not the same game";
  if (first.header.startTick != second.header.startTick || first.header.game != second.header.game)
    return "its header differs" + forged;
  for (const auto& [frame, check] : secondChecks) {
    auto other = firstChecks.find(frame);
    if (other == firstChecks.end()) continue;
    const demo::Check& a = other->second;
    if (a.pixels != check.pixels || a.score != check.score || a.lives != check.lives ||
        a.baseHitPoints != check.baseHitPoints)
      return "it differs at frame " + std::to_string(frame) + forged;
  }
  // With 3 and 5 rounds the first 3 are compared; a difference at index 1 is reported as round 2.
  std::size_t shared = std::min(first.trailer.rounds.size(), second.trailer.rounds.size());
  for (std::size_t i = 0; i < shared; ++i)
    if (!(first.trailer.rounds[i] == second.trailer.rounds[i]))
      return "its round " + std::to_string(i + 1) + " differs" + forged;
  return "";
}

}  // namespace scores
