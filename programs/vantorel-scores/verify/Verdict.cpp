/*
 * Turns a finished child process into a Verdict. ReadVerdict first sorts out how the process ended
 * and hands stdout to FromSummary only on exit code 0; codes 1 and 2 take their reason from stderr
 * through Said. Text from the child is reduced to printable ASCII and cut to a length before it is
 * stored in the verdict. FromSummary marks a verdict verified as its last step, so an early return
 * never carries that mark.
 */
#include "programs/vantorel-scores/verify/Verdict.h"

#include <signal.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include "programs/vantorel-scores/JsonText.h"
#include "programs/vantorel-scores/Limits.h"

namespace scores {

// Starts from a fresh Verdict, so facts parsed before the refusal are not carried along with the
// reason.
Verdict Rejected(std::string reason) {
  Verdict verdict;
  verdict.reason = std::move(reason);
  return verdict;
}

namespace {

// The first non-empty line of the child's stderr, printable ASCII only, short
// enough to show: the child's words reach the database and the API.
std::string FirstLine(const std::string& text, const std::vector<std::string>& hidden) {
  std::size_t start = 0;
  std::string line;
  // A line of nothing but spaces or carriage returns is trimmed to empty, so the search moves on
  // to the next one.
  while (start < text.size() && line.empty()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  }
  // Before the line is cut short, or a long path would survive in part.
  for (const std::string& path : hidden) {
    // An empty path would be found at position 0 again and again, and the erase loop below would
    // never end.
    if (path.empty()) continue;
    // Longest form first: with the bare path first, "'/d/x': bad" would keep its quotes and colon
    // instead of becoming "bad".
    for (const std::string& shown : {"'" + path + "': ", path + ": ", "'" + path + "'", path}) {
      for (std::size_t at; (at = line.find(shown)) != std::string::npos;) line.erase(at, shown.size());
    }
  }
  for (char& c : line)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (line.size() > maxReasonBytes) line.resize(maxReasonBytes);
  constexpr std::string_view prefix = "vantorel-replay: ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

// The fallback also serves when stderr held nothing but a hidden path, since erasing it leaves the
// line empty.
std::string Said(const ChildResult& child, const std::string& otherwise,
                 const std::vector<std::string>& hidden) {
  std::string line = FirstLine(child.err, hidden);
  return line.empty() ? otherwise : line;
}

std::string Printable(std::string text, std::size_t most) {
  for (char& c : text)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (text.size() > most) text.resize(most);
  return text;
}

// A round's facts for moderators, kept to the known keys and to numbers: the
// child's words reach the database and the pages.
nlohmann::json RoundFacts(const nlohmann::json& round) {
  using nlohmann::json;
  // Built up from an empty object, so an unknown key is dropped without a word, as is a known one
  // of the wrong type; neither refuses the demo.
  json kept = json::object();
  auto number = [](const json& value) { return value.is_number() && std::isfinite(value.get<double>()); };
  for (const char* key : {"score", "lives", "firstFrame", "lastFrame"}) {
    auto it = round.find(key);
    if (it != round.end() && it->is_number_integer()) kept[key] = *it;
  }
  if (auto fell = round.find("baseFell"); fell != round.end() && fell->is_boolean()) kept["baseFell"] = *fell;
  auto figures = round.find("figures");
  if (figures != round.end() && figures->is_object()) {
    json shown = json::object();
    for (const char* key : {"reactionShortest", "reactionMedian", "keyChangesPerSecond", "fireShare",
                            "livesLost", "aliensMet"}) {
      // A null figure is kept as null, which stays distinct from a figure the tool left out.
      auto it = figures->find(key);
      if (it != figures->end() && (it->is_null() || number(*it))) shown[key] = *it;
    }
    kept["figures"] = shown;
  }
  return kept;
}

Verdict FromSummary(const std::string& out) {
  using nlohmann::json;
  std::string line = out;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.find('\n') != std::string::npos) return Rejected("the replay tool printed more than one line");
  if (!JsonNestsWithin(line)) return Rejected("the replay tool's summary is not JSON");
  // With exceptions switched off, malformed text comes back as a discarded value, tested next.
  json summary = json::parse(line, nullptr, false);
  if (summary.is_discarded() || !summary.is_object())
    return Rejected("the replay tool's summary is not JSON");
  auto integer = [](const json& value, const char* key) -> std::optional<std::int64_t> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
  };
  // A missing version is an empty optional, which also compares unequal to 1 and is refused.
  if (integer(summary, "version") != 1) return Rejected("the replay tool's summary has an unknown version");
  auto frames = integer(summary, "frames");
  auto rounds = summary.find("rounds");
  auto checks = summary.find("checks");
  if (!frames || *frames < 0 || rounds == summary.end() || !rounds->is_array() || checks == summary.end() ||
      !checks->is_object())
    return Rejected("the replay tool's summary lacks frames, rounds or checks");
  auto matched = integer(*checks, "matched");
  auto total = integer(*checks, "total");
  if (!matched || !total || *matched != *total) return Rejected("the replay tool's checks did not all match");

  Verdict verdict;
  verdict.frames = *frames;
  auto game = summary.find("game");
  // A missing game becomes an empty string rather than a refusal here; ApplySessionRules compares
  // it with toolVersion.
  verdict.game = game != summary.end() && game->is_string() ? game->get<std::string>() : "";
  for (char& c : verdict.game)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (verdict.game.size() > 64) verdict.game.resize(64);
  json facts = json::array();
  for (const json& round : *rounds) {
    // One bad round refuses the whole demo. Scores and facts are pushed in step, so entry i of
    // both describes the same round.
    auto score = round.is_object() ? integer(round, "score") : std::nullopt;
    if (!score) return Rejected("the replay tool's summary has a round without a score");
    verdict.rounds.push_back(*score);
    facts.push_back(RoundFacts(round));
  }
  // max_element below is dereferenced, and ApplySessionRules indexes with round - 1; both need at
  // least one round.
  if (verdict.rounds.empty()) return Rejected("the demo has no finished round");
  verdict.roundFacts = facts.dump();
  // The best score stands until ApplySessionRules picks a round: scores 300, 900, 500 give 900
  // here, then 500 when no round was asked for.
  verdict.score = *std::max_element(verdict.rounds.begin(), verdict.rounds.end());

  auto text = [&](const char* key) {
    auto it = summary.find(key);
    return it != summary.end() && it->is_string() ? Printable(it->get<std::string>(), 200) : std::string();
  };
  verdict.session = text("session");
  // -1 marks a seed or start tick the summary lacks.
  verdict.seed = integer(summary, "seed").value_or(-1);
  verdict.startTick = integer(summary, "startTick").value_or(-1);
  auto pacing = summary.find("pacing");
  if (pacing != summary.end() && pacing->is_object()) {
    auto span = integer(*pacing, "spanMs");
    auto said = pacing->find("verdict");
    // Span and verdict count only together; with either missing, pacingKnown is not set. An empty
    // verdict text still counts as known and means no objection to the pacing.
    if (span && said != pacing->end() && said->is_string()) {
      verdict.pacingKnown = true;
      verdict.spanMs = *span;
      verdict.pacingVerdict = Printable(said->get<std::string>(), maxReasonBytes);
    }
  }
  verdict.verified = true;
  return verdict;
}

}  // namespace

// The order matters: exitCode is looked at only once start failure, timeout and signals are ruled
// out. The timeout test precedes the signal tests, so a timed-out child that died by SIGKILL is
// still reported as too slow.
Verdict ReadVerdict(const ChildResult& child, std::int64_t cpuSeconds,
                    const std::vector<std::string>& hidden) {
  if (!child.started) return Rejected("the replay tool could not be started");
  if (child.timedOut) return Rejected("the replay took too long");
  // On Linux, passing the soft CPU limit raises SIGXCPU and reaching the hard one brings SIGKILL,
  // so both are reported as spent CPU time.
  if (child.signal == SIGXCPU || child.signal == SIGKILL)
    return Rejected("the replay used up its " + std::to_string(cpuSeconds) + " s of CPU time");
  if (child.signal != 0) return Rejected("the replay tool stopped on signal " + std::to_string(child.signal));
  switch (child.exitCode) {
    case 0:
      return FromSummary(child.out);
    case 1:
      return Rejected(Said(child, "out of sync", hidden));
    case 2:
      return Rejected(Said(child, "not a demo", hidden));
    // By shell convention 127 means the command could not be found, hence the same reason as for a
    // child that never started.
    case 127:
      return Rejected("the replay tool could not be started");
    default:
      return Rejected("the replay tool failed with exit code " + std::to_string(child.exitCode));
  }
}

}  // namespace scores
