#include "programs/vantorel-scores/verify/DemoClaims.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "demo/format/demo_file.h"
#include "programs/vantorel-scores/JsonText.h"
#include "programs/vantorel-scores/Limits.h"

namespace scores {

bool LooksLikeDemo(std::string_view demo) { return demo.starts_with("VANTOREL DEMO "); }

std::int64_t ClaimedFrames(std::string_view bytes) {
  // The reader takes only a demo whose body holds a clock reading and the
  // checks for every frame the trailer names, and refuses one that asks
  // more of a pass of the loop than a host can give: the count is then what
  // the replay will meet, not a figure the sender chose.
  demo::Demo read;
  demo::ReadError error;
  if (!demo::ReadDemo(bytes, &read, &error)) return 0;
  return read.trailer.frames;
}

std::string SessionToken(std::string_view demo) {
  std::size_t start = demo.find('\n');
  if (start == std::string_view::npos) return "";
  std::size_t end = demo.find('\n', start + 1);
  if (end == std::string_view::npos) return "";
  std::string_view line = demo.substr(start + 1, end - start - 1);
  if (!JsonNestsWithin(line)) return "?";
  auto header = nlohmann::json::parse(line, nullptr, false);
  if (header.is_discarded() || !header.is_object()) return "";
  auto session = header.find("session");
  if (session == header.end()) return "";
  if (!session->is_string()) return "?";
  return session->get<std::string>();
}

std::int64_t CpuSecondsFor(std::int64_t claimedFrames) {
  std::int64_t playSeconds = std::max<std::int64_t>(0, claimedFrames) / framesPerSecondOfPlay;
  return std::clamp(minChildCpuSeconds + playSeconds / minVerifySpeedup, minChildCpuSeconds,
                    maxChildCpuSeconds);
}

}  // namespace scores
