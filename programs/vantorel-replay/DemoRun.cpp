#include "programs/vantorel-replay/DemoRun.h"

#include <filesystem>

#include "demo/demo.h"
#include "demo/demo_session.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "programs/vantorel-replay/FrameDump.h"

namespace replay {
namespace {

constexpr int exitFailed = 1;
constexpr int exitNotADemo = 2;

// Writes a dump line and the pictures of each frame as the playback runs it.
class FrameWatcher {
 public:
  explicit FrameWatcher(const DemoSettings& settings) : settings_(settings) {}

  void OnIdle() {
    // Each dump line reports the requests made since the one before; with no
    // dump the records are only let go.
    if (written_ == demo::FramesRun() && settings_.dump) return;
    while (written_ < demo::FramesRun()) {
      const int frame = static_cast<int>(++written_);
      if (settings_.dump) *settings_.dump << FormatFrame(frame, demo::LastFrameTick()) << '\n';
      for (const Shot& shot : settings_.shots)
        if (shot.frame == frame && !headless::SaveWindowPng(shot.path) && failure_.empty())
          failure_ = "cannot write " + shot.path;
    }
    headless::ClearSounds();
    headless::ClearMciCommands();
  }
  const std::string& Failure() const { return failure_; }

 private:
  const DemoSettings& settings_;
  std::uint32_t written_ = 0;
  std::string failure_;
};

}  // namespace

DemoOutcome PlayDemo(const DemoSettings& settings) {
  DemoOutcome outcome;
  demo::Demo loaded;
  std::string why;
  if (!demo::LoadDemoFile(settings.path, &loaded, &why)) {
    outcome.exitCode = exitNotADemo;
    outcome.failure = why;
    return outcome;
  }
  demo::PlaybackFolder folder;
  // Music from the folder the tool runs in, as a run from a key script has it.
  std::error_code error;
  const std::string here = settings.verify ? "" : std::filesystem::current_path(error).string();
  if (!folder.Enter(loaded.header, here, &why)) {
    outcome.exitCode = exitFailed;
    outcome.failure = why;
    return outcome;
  }

  headless::Reset();
  FrameWatcher watcher(settings);
  headless::SetIdleHandler([&watcher] { watcher.OnIdle(); });
  demo::StartPlayback(loaded, demo::PlaySettings{.paced = false, .drawOnlyChecked = settings.verify});
  char commandLine[] = "";
  // The pictures it was played with: their words are in the checks' pixels.
  const int exitCode =
      WinMain(ModuleHandle(*ResourcesIn(loaded.header.language)), nullptr, commandLine, SW_SHOWNORMAL);
  watcher.OnIdle();
  headless::SetIdleHandler({});
  const demo::PlayResult result = demo::PlaybackResult();
  demo::StopAll();

  outcome.summary = demo::SummaryJson(loaded.header, result);
  if (result.outOfSync) {
    outcome.exitCode = exitFailed;
    outcome.failure = "out of sync at frame " + std::to_string(result.frame) + " (" + result.what + ")";
  } else if (!result.finished) {
    outcome.exitCode = exitFailed;
    outcome.failure = "the game ended with exit code " + std::to_string(exitCode) + " before the demo did";
  } else if (!watcher.Failure().empty()) {
    outcome.exitCode = exitFailed;
    outcome.failure = watcher.Failure();
  }
  return outcome;
}

void StartRecordingRun(const std::string& language) {
  demo::StartRecording(demo::RecordSettings{VANTOREL_VERSION, "headless", demo::UtcNow(), language});
}

bool FinishRecording(const std::string& path, std::string* why) {
  const std::string bytes = demo::RecordedDemo();
  demo::StopAll();
  if (bytes.empty()) {
    *why = "the game never started, so there is nothing to record";
    return false;
  }
  return demo::SaveDemoFile(path, bytes, why);
}

}  // namespace replay
