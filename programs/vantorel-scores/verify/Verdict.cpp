#include "programs/vantorel-scores/verify/Verdict.h"

#include <signal.h>

#include <algorithm>

#include "programs/vantorel-scores/Json.h"
#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

Verdict Rejected(std::string reason) {
  Verdict verdict;
  verdict.reason = std::move(reason);
  return verdict;
}

// The first non-empty line of the child's stderr, printable ASCII only, short
// enough to show: the child's words reach the database and the API.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  std::string line;
  while (start < text.size() && line.empty()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  }
  for (char& c : line)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (line.size() > maxReasonBytes) line.resize(maxReasonBytes);
  constexpr std::string_view prefix = "vantorel-replay: ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  return line;
}

std::string Said(const ChildResult& child, const std::string& otherwise, const std::string& demoPath) {
  std::string line = FirstLine(child.err);
  if (!demoPath.empty()) {
    for (const std::string& shown : {"'" + demoPath + "': ", demoPath + ": ", demoPath}) {
      std::size_t at = line.find(shown);
      if (at != std::string::npos) {
        line.erase(at, shown.size());
        break;
      }
    }
  }
  return line.empty() ? otherwise : line;
}

Verdict FromSummary(const std::string& out) {
  std::string line = out;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.find('\n') != std::string::npos) return Rejected("the replay tool printed more than one line");
  auto summary = ParseJson(line);
  if (!summary || summary->kind != JsonValue::Kind::Object)
    return Rejected("the replay tool's summary is not JSON");
  if (summary->Integer("version") != 1) return Rejected("the replay tool's summary has an unknown version");
  auto frames = summary->Integer("frames");
  const JsonValue* rounds = summary->Find("rounds");
  const JsonValue* checks = summary->Find("checks");
  if (!frames || *frames < 0 || !rounds || rounds->kind != JsonValue::Kind::Array || !checks)
    return Rejected("the replay tool's summary lacks frames, rounds or checks");
  auto matched = checks->Integer("matched");
  auto total = checks->Integer("total");
  if (!matched || !total || *matched != *total) return Rejected("the replay tool's checks did not all match");

  Verdict verdict;
  verdict.frames = *frames;
  verdict.game = summary->String("game").value_or("");
  for (char& c : verdict.game)
    if (c < 0x20 || c > 0x7E) c = '?';
  if (verdict.game.size() > 64) verdict.game.resize(64);
  for (const JsonValue& round : rounds->items) {
    auto score = round.Integer("score");
    if (!score || *score < 0) return Rejected("the replay tool's summary has a round without a score");
    verdict.rounds.push_back(*score);
  }
  if (verdict.rounds.empty()) return Rejected("the demo has no finished round");
  verdict.score = *std::max_element(verdict.rounds.begin(), verdict.rounds.end());
  verdict.verified = true;
  return verdict;
}

}  // namespace

Verdict ReadVerdict(const ChildResult& child, std::int64_t cpuSeconds, const std::string& demoPath) {
  if (!child.started) return Rejected("the replay tool could not be started");
  if (child.timedOut) return Rejected("the replay took too long");
  if (child.signal == SIGXCPU || child.signal == SIGKILL)
    return Rejected("the replay used up its " + std::to_string(cpuSeconds) + " s of CPU time");
  if (child.signal != 0) return Rejected("the replay tool stopped on signal " + std::to_string(child.signal));
  switch (child.exitCode) {
    case 0:
      return FromSummary(child.out);
    case 1:
      return Rejected(Said(child, "out of sync", demoPath));
    case 2:
      return Rejected(Said(child, "not a demo", demoPath));
    case 127:
      return Rejected("the replay tool could not be started");
    default:
      return Rejected("the replay tool failed with exit code " + std::to_string(child.exitCode));
  }
}

}  // namespace scores
