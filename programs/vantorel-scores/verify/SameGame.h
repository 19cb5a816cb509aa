#pragma once
// Whether two demos of one session are one game: every check they both took
// (the same frame's pixels, score, lives and base) and every round they both
// finished must agree. A second game played on a session's seed, or a forged
// continuation, differs at the first check after the two part.
#include <string>
#include <string_view>

namespace scores {

// Why `later` is not the same game as `earlier`, or "".
std::string Disagreement(std::string_view earlier, std::string_view later);

}  // namespace scores
