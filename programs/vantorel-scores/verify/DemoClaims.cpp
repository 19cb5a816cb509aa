#include "programs/vantorel-scores/verify/DemoClaims.h"

#include <algorithm>
#include <charconv>
#include <string>

#include <nlohmann/json.hpp>
#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

constexpr std::string_view magic = "VANTOREL DEMO ";

// The line starting at pos, without its newline; pos moves past it.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  std::size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) return false;
  line = text.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

bool ParseCount(std::string_view text, std::uint64_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool LooksLikeDemo(std::string_view demo) { return demo.starts_with(magic); }

std::int64_t ClaimedFrames(std::string_view demo) {
  std::size_t pos = 0;
  std::string_view line;
  if (!LooksLikeDemo(demo) || !NextLine(demo, pos, line) || !NextLine(demo, pos, line)) return 0;
  if (!NextLine(demo, pos, line) || !line.starts_with("body ")) return 0;
  line.remove_prefix(5);
  std::uint64_t compressed = 0;
  if (!ParseCount(line.substr(0, line.find(' ')), compressed)) return 0;
  if (compressed > demo.size() - pos) return 0;
  pos += compressed;
  if (pos >= demo.size() || demo[pos] != '\n') return 0;
  ++pos;
  if (!NextLine(demo, pos, line)) return 0;
  auto trailer = nlohmann::json::parse(line, nullptr, false);
  if (!trailer.is_object() || !trailer.contains("frames") || !trailer["frames"].is_number_integer()) return 0;
  return std::max<std::int64_t>(0, trailer["frames"].get<std::int64_t>());
}

std::int64_t CpuSecondsFor(std::int64_t claimedFrames) {
  std::int64_t playSeconds = std::max<std::int64_t>(0, claimedFrames) / framesPerSecondOfPlay;
  return std::clamp(minChildCpuSeconds + playSeconds / minVerifySpeedup, minChildCpuSeconds,
                    maxChildCpuSeconds);
}

}  // namespace scores
