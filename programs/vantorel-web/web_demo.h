// Demos in a web page: the page keeps them in the browser's storage, so the
// host hands it the recording as rounds end and as the page closes; during a
// replay it takes the page's speed and next-round wishes between frames,
// tells it where each round begins, and how the replay ended.
#pragma once

#include <string>

namespace webdemo {

// Has the recorder hand the page, on every idle pass after a round has ended,
// the demo of the game so far (a demo may end at any idle moment); in a
// replay, the same idle pass serves the page's controls.
void InstallHandOver();
// A replay has ended: the summary line, and what went wrong if anything.
void ReplayEnded(const std::string& summary, const std::string& failure);

}  // namespace webdemo
