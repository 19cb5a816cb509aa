// An opt-in trace of the layer's failures. The API answers a failure as
// Windows does (FALSE, NULL, an error code) and says nothing more; with
// VANTOREL_TRACE=1 in the environment the layer also writes one line to
// stderr for each notable one, so a developer can see why a picture, a sound
// or a file did not come.
#pragma once

namespace layer {

// Writes "vantorel: " and the formatted text as one line when the trace is
// on. The variable is read once, at the first call; calls are made only
// where something has failed, so an untraced run pays nothing on its way.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace layer
