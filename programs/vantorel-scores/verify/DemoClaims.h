#pragma once
// What a demo says about itself, read only as far as the server needs before
// the replay: whether it looks like a demo at all, and how long it claims to be.
// Both are claims; the verdict comes from the replay alone.
#include <cstdint>
#include <string_view>

namespace scores {

bool LooksLikeDemo(std::string_view demo);
// The trailer's frame count, or 0 when it cannot be read.
std::int64_t ClaimedFrames(std::string_view demo);
// The CPU seconds a child may spend on a demo of that claimed length.
std::int64_t CpuSecondsFor(std::int64_t claimedFrames);

}  // namespace scores
