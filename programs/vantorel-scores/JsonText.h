#pragma once
// Untrusted JSON text (the replay tool's summary, a server's answer) is
// parsed only when it nests no deeper than maxJsonDepth: the parser itself
// sets no bound, and a deep enough value costs memory and time to build and free.
#include <string_view>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

inline bool JsonNestsWithin(std::string_view text, int limit = maxJsonDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace scores
