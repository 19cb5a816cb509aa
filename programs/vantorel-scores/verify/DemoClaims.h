#pragma once
// What a demo says about itself, read with demo_format before the replay:
// whether it looks like a demo at all, and how many frames it holds. The
// verdict comes from the replay alone.
#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

bool LooksLikeDemo(std::string_view demo);
// The frames the demo's body holds, or 0 when it is not a demo that can be
// played (cut, damaged, or more than a host could have recorded).
std::int64_t ClaimedFrames(std::string_view demo);
// The token in the header's "session", "" when it names none; a "session"
// that is not text gives a token no server signed.
std::string SessionToken(std::string_view demo);
// The CPU seconds a child may spend on a demo of that claimed length.
std::int64_t CpuSecondsFor(std::int64_t claimedFrames);

}  // namespace scores
