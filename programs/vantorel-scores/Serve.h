#pragma once
#include "programs/vantorel-scores/Options.h"

namespace scores {

// Runs the server until SIGINT or SIGTERM. Returns the process's exit code.
int Serve(const ServeOptions& options);

}  // namespace scores
