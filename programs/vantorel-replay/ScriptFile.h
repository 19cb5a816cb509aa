// Reading the key script named on the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace replay {

// The largest key script read: far more than any run needs, and a bound on
// what a device that never ends (/dev/zero) can make the tool hold.
constexpr std::size_t scriptSizeLimit = std::size_t{64} << 20;

// The whole file, or nothing and `why` in a few words: it is missing, a
// folder, fails part-way (some /proc files) or exceeds scriptSizeLimit. The
// words are the tool's own, the same wherever it is built.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string* why);

}  // namespace replay
