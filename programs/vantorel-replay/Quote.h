// Text from outside (arguments, file names, a key script's words) shown in a
// message: whatever it holds, it makes one harmless line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace replay {

// `text` with every byte that is not printable ASCII written as \xNN, and
// the quote and backslash escaped. Text longer than `limit` bytes is cut
// there, and "..." says so.
std::string Escaped(std::string_view text, std::size_t limit = std::string_view::npos);

// The same in single quotes, the "..." of a cut after the closing one.
std::string Quoted(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace replay
