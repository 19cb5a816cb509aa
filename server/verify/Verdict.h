#pragma once
// The verdict on a demo, taken only from the replay tool's exit code and its
// one-line JSON summary.
#include "server/store/Store.h"
#include "server/verify/ChildProcess.h"

namespace scores {

Verdict ReadVerdict(const ChildResult& child, std::int64_t cpuSeconds);

}  // namespace scores
