#pragma once
// The time the session rules judge by. In the test suite a file may shift it
// (its text is an offset in milliseconds, read at each reading), so a test
// moves time instead of waiting; the server takes that file only when
// VANTOREL_SCORES_TESTING=1 is in its environment as well, and says so on
// stderr, so no production server runs on a shifted clock by a stray option.
#include <cstdint>
#include <string>

namespace scores {

class ServerClock {
 public:
  ServerClock() = default;
  explicit ServerClock(std::string offsetFile) : offsetFile_(std::move(offsetFile)) {}
  std::int64_t NowMs() const;

 private:
  std::string offsetFile_;
};

}  // namespace scores
