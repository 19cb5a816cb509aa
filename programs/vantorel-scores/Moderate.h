#pragma once
#include "programs/vantorel-scores/Options.h"

namespace scores {

// `vantorel-scores moderate`: 0 done, 1 nothing to do (no such row, already
// so), 2 a bad database.
int Moderate(const ModerateOptions& options);

}  // namespace scores
