#pragma once
// A player's name as the table shows it: 1 to 16 code points after trimming,
// letters, digits, spaces and common punctuation in any script. Control
// characters, bidirectional overrides and isolates, invisible format characters
// and malformed UTF-8 are refused.
#include <optional>
#include <string>
#include <string_view>

namespace scores {

// The trimmed name, or nothing when it is refused.
std::optional<std::string> CleanPlayerName(std::string_view raw);

}  // namespace scores
