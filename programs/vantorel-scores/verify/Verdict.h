#pragma once
// The verdict on a demo, taken only from the replay tool's exit code and its
// one-line JSON summary.
#include "programs/vantorel-scores/store/Store.h"
#include "programs/vantorel-scores/verify/ChildProcess.h"

namespace scores {

// demoPath, where the server put the demo for the child, is left out of the
// reason: it means nothing to the player.
Verdict ReadVerdict(const ChildResult& child, std::int64_t cpuSeconds, const std::string& demoPath = {});

}  // namespace scores
