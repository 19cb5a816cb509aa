// Demos in the replay tool: playing one on the headless host (to watch its
// dump, or as fast as it goes to verify it), and recording the run the tool
// plays from a key script.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "programs/vantorel-replay/Replay.h"

namespace replay {

struct DemoSettings {
  std::string path;
  // Verify: draw only the frames a check sees, and end with the summary.
  bool verify = false;
  std::ostream* dump = nullptr;
  std::vector<Shot> shots;
};

struct DemoOutcome {
  int exitCode = 0;     // 0 in sync to the end, 1 out of sync or failed, 2 not a readable demo
  std::string failure;  // the line for stderr, when not 0
  std::string summary;  // one line of JSON, once the demo was read
};

// Puts the demo recorder between the layer and the headless host, reading
// the game's standing for its checks. The tool's main calls it first; the
// functions below call it too, for programs built on the driver alone.
void InstallDemos();

// Plays the demo in a folder of its own, which is removed afterwards.
DemoOutcome PlayDemo(const DemoSettings& settings);

// Starts recording the run about to be played, in `language` ("fa" or
// "en") and in the score table's `session` (empty: none); FinishRecording
// writes it.
void StartRecordingRun(const std::string& language = "fa", const std::string& session = "");
bool FinishRecording(const std::string& path, std::string* why);

}  // namespace replay
