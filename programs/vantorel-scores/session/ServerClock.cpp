/*
 * Reads the clock and adds the offset from a file, if one is named; a missing or empty file adds
 * nothing.
 */
#include "programs/vantorel-scores/session/ServerClock.h"

#include <cstdlib>
#include <fstream>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

std::int64_t ServerClock::NowMs() const {
  std::int64_t now = scores::NowMs();
  if (offsetFile_.empty()) return now;
  std::ifstream file(offsetFile_);
  std::string text;
  if (file >> text) now += std::strtoll(text.c_str(), nullptr, 10);
  return now;
}

}  // namespace scores
