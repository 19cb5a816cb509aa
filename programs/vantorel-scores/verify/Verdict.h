#pragma once
// The verdict on a demo, taken only from the replay tool's exit code and its
// one-line JSON summary.
#include <string>
#include <vector>

#include "programs/vantorel-scores/store/Store.h"
#include "programs/vantorel-scores/verify/ChildProcess.h"

namespace scores {

// A verdict that refuses the demo for this reason.
Verdict Rejected(std::string reason);

// The hidden paths (where the server put the demo and its folders) are left
// out of the reason: they mean nothing to the player and tell about the server.
Verdict ReadVerdict(const ChildResult& child, std::int64_t cpuSeconds,
                    const std::vector<std::string>& hidden = {});

}  // namespace scores
