#pragma once
#include "programs/vantorel-scores/Options.h"

namespace scores {

// Sends the demo, waits for its verdict and prints it. Exit code: 0 verified,
// 1 rejected or refused by the server, 2 for a bad file or an unreachable server.
int Submit(const SubmitOptions& options);

}  // namespace scores
