// Runs the real game on the headless host, frame by frame, from a start tick
// and a stream of input, through WinMain and its own message loop.
//
// The clock is moved only by the driver: frame 1 runs at the start tick, and
// each later frame at the first tick past the previous frame's due time
// (previous tick + frameDelay + 1). A focus switch before a frame moves the
// clock to the frame's due time, takes the focus away, lets the clock run on
// by a second while no frame may run, and gives the focus back; the frame
// then runs at once. A pause does the same with the pause key, pressed twice.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/resource_module.h"
#include "platform/win32.h"
#include "programs/vantorel-replay/KeyScript.h"

namespace replay {

// How long the window stays inactive at each focus switch or pause, in milliseconds.
constexpr DWORD inactiveMilliseconds = 1000;

struct Shot {
  int frame;         // the window's pixels after this frame
  std::string path;  // PNG
};

struct ReplaySettings {
  DWORD startTick = 0;
  int frames = 1;  // at least 1
  InputSource* input = nullptr;
  std::ostream* dump = nullptr;  // one line per frame, when set
  std::vector<Shot> shots;
  // The game's pictures: the executable's own, or a language's over them.
  const ResourceModule* resources = &executableResources;
  // Called after each frame (after its dump line), with the game still
  // running; a non-empty result stops the replay as a failure.
  std::function<std::string(int frame)> afterFrame;
};

struct ReplayOutcome {
  int framesRun = 0;
  int exitCode = 0;     // WinMain's
  std::string failure;  // empty when every frame ran and the game closed normally
};

// Runs the game once, in the current directory, and closes its window the
// normal way (WM_CLOSE) after the last frame, so the high scores are saved.
ReplayOutcome RunReplay(const ReplaySettings& settings);

}  // namespace replay
