/*
 * Translates between stored values and the forms the server works with, and picks the store for a
 * database URL. Integer codes become a RunStatus or a word, round scores are joined into one
 * comma-separated text and split again, and the URL's scheme decides between SQLite and
 * PostgreSQL. None of it keeps state.
 */
#include "programs/vantorel-scores/store/StoreCommon.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "programs/vantorel-scores/store/PostgresStore.h"
#include "programs/vantorel-scores/store/SqliteStore.h"

namespace scores {

// A code outside the four reads as Queued, the same as statusQueued itself, so this never fails.
RunStatus StatusFromCode(int code) {
  switch (code) {
    case statusVerifying:
      return RunStatus::Verifying;
    case statusVerified:
      return RunStatus::Verified;
    case statusRejected:
      return RunStatus::Rejected;
    default:
      return RunStatus::Queued;
  }
}

std::string StatusName(RunStatus status) {
  switch (status) {
    case RunStatus::Verified:
      return "verified";
    case RunStatus::Rejected:
      return "rejected";
    // A run being verified is still waiting for its verdict.
    default:
      return "queued";
  }
}

std::string JoinRounds(const std::vector<std::int64_t>& rounds) {
  std::string text;
  for (std::int64_t score : rounds) {
    // The comma goes before each score but the first: {120, 45} gives "120,45", and no rounds give
    // an empty text.
    if (!text.empty()) text += ',';
    text += std::to_string(score);
  }
  return text;
}

std::vector<std::int64_t> SplitRounds(const std::string& text) {
  std::vector<std::int64_t> rounds;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    rounds.push_back(std::strtoll(text.substr(start, end - start).c_str(), nullptr, 10));
    // After the last number this passes text.size() and ends the loop.
    start = end + 1;
  }
  return rounds;
}

std::string EntryStateName(int code) {
  switch (code) {
    case entryListed:
      return "listed";
    case entryHeld:
      return "held";
    // An unknown code falls here with entryHidden, so it is never reported as listed.
    default:
      return "hidden";
  }
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Store> OpenStore(const std::string& url) {
  if (url.starts_with("sqlite:")) return std::make_unique<SqliteStore>(url.substr(7));
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return OpenPostgresStore(url);
  throw std::runtime_error("unknown database URL (use sqlite:PATH or postgresql://...): " + url);
}

}  // namespace scores
