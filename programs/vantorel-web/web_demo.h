// Demos in a web page: the page keeps them in the browser's storage, so the
// host hands it the recording as rounds end and as the page closes, and
// tells it how a replay ended.
#pragma once

#include <string>

namespace webdemo {

// Has the recorder hand the page, on every idle pass after a round has ended,
// the demo of the game so far (a demo may end at any idle moment).
void InstallHandOver();
// A replay has ended: the summary line, and what went wrong if anything.
void ReplayEnded(const std::string& summary, const std::string& failure);

}  // namespace webdemo
