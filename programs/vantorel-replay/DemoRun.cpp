#include "programs/vantorel-replay/DemoRun.h"

#include <filesystem>

#include "demo/demo.h"
#include "demo/demo_session.h"
#include "demo/player.h"
#include "game/DemoFacts.h"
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

void InstallDemos() {
  demo::InstallRecorder();
  demo::SetGameFacts(ReadGameFacts);
}

DemoOutcome PlayDemo(const DemoSettings& settings) {
  InstallDemos();
  DemoOutcome outcome;
  // Music from the folder the tool runs in, as a run from a key script has it.
  std::error_code error;
  const std::string here = settings.verify ? "" : std::filesystem::current_path(error).string();
  FrameWatcher watcher(settings);
  demo::Player player;
  const demo::Player::Ending ending = player.Play(
      settings.path, here, demo::PlaySettings{.paced = false, .drawOnlyChecked = settings.verify}, [&] {
        headless::Reset();
        headless::SetIdleHandler([&watcher] { watcher.OnIdle(); });
        char commandLine[] = "";
        // The pictures it was played with: their words are in the checks' pixels.
        const int exitCode = WinMain(ModuleHandle(*ResourcesIn(player.DemoHeader().language)), nullptr,
                                     commandLine, SW_SHOWNORMAL);
        watcher.OnIdle();
        headless::SetIdleHandler({});
        return exitCode;
      });

  switch (ending) {
    case demo::Player::Ending::Unreadable:
      outcome.exitCode = exitNotADemo;
      outcome.failure = player.Failure();
      return outcome;
    case demo::Player::Ending::NoFolder:
      outcome.exitCode = exitFailed;
      outcome.failure = player.Failure();
      return outcome;
    case demo::Player::Ending::OutOfSync:
    case demo::Player::Ending::Stopped:
    case demo::Player::Ending::Unfinished:
      outcome.exitCode = exitFailed;
      outcome.failure = player.Failure();
      break;
    case demo::Player::Ending::InSync:
      if (!watcher.Failure().empty()) {
        outcome.exitCode = exitFailed;
        outcome.failure = watcher.Failure();
      }
      break;
  }
  outcome.summary = player.SummaryLine();
  return outcome;
}

void StartRecordingRun(const std::string& language, const std::string& session) {
  InstallDemos();
  demo::StartRecording(demo::RecordSettings{VANTOREL_VERSION, "headless", demo::UtcNow(), language, session});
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
