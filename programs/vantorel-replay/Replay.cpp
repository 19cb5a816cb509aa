#include "programs/vantorel-replay/Replay.h"

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "programs/vantorel-replay/FrameDump.h"

namespace replay {
namespace {

// Drives WinMain from its idle handler, which runs each time the loop finds
// the message queue empty and before the loop looks at the clock. Handing
// the loop a due clock and an awake engine makes it run exactly one frame in
// that same pass; the next idle call sees the result.
class Driver {
 public:
  explicit Driver(const ReplaySettings& settings) : settings_(settings) {}

  void OnIdle() {
    switch (phase_) {
      case Phase::Closing:
        // WM_CLOSE was posted and should have ended the loop before the
        // queue ran empty again; make sure it cannot spin for ever.
        PostQuitMessage(3);
        return;
      case Phase::Armed:
        if (!FrameRan()) return Fail("frame " + std::to_string(framesRun_ + 1) + " did not run");
        FinishFrame();
        if (phase_ == Phase::Closing) return;
        break;
      case Phase::Deactivated:
        // The clock is a second past the due time: an awake engine would
        // have run the frame by now.
        if (FrameRan()) return Fail("a frame ran while the window was inactive");
        Deliver(host::EventKind::Activate);
        --focusSwitchesLeft_;
        break;
      case Phase::Paused:
        if (FrameRan()) return Fail("a frame ran while the game was paused");
        Deliver(host::EventKind::PauseKey);
        --pausesLeft_;
        break;
      case Phase::Prepare:
        break;
    }
    Continue();
  }

  int FramesRun() const { return framesRun_; }
  const std::string& Failure() const { return failure_; }

 private:
  enum class Phase { Prepare, Deactivated, Paused, Armed, Closing };

  // What changes when a frame runs: a frame that paints presents a picture,
  // and a frame of the end-of-round pause counts endDelay down.
  struct Evidence {
    int presents;
    int endDelay;
  };

  static Evidence Observe() { return Evidence{headless::PresentCount(), endDelay}; }

  bool FrameRan() const {
    const Evidence now = Observe();
    return now.presents != before_.presents || now.endDelay != before_.endDelay;
  }

  // Takes the next step towards the next frame: its keys and clock, then
  // each focus switch, then the frame itself.
  void Continue() {
    const int frame = framesRun_ + 1;
    if (!prepared_) {
      const FrameInput input = settings_.input->ForFrame(frame);
      headless::SetKey(VK_LEFT, (input.keys & KeyLeft) != 0);
      headless::SetKey(VK_RIGHT, (input.keys & KeyRight) != 0);
      headless::SetKey(VK_SPACE, (input.keys & KeySpace) != 0);
      headless::SetKey(VK_RETURN, (input.keys & KeyEnter) != 0);
      // The engine's first frame does not wait for the clock; every later
      // one needs the tick strictly past the previous tick + frameDelay.
      if (frame > 1) headless::SetTickCount(lastFrameTick_ + static_cast<DWORD>(FrameDelay()) + 1);
      focusSwitchesLeft_ = input.focusSwitches;
      pausesLeft_ = input.pauses;
      prepared_ = true;
    }

    if (focusSwitchesLeft_ > 0) {
      Deliver(host::EventKind::Deactivate);
      headless::AdvanceTime(inactiveMilliseconds);
      before_ = Observe();
      phase_ = Phase::Deactivated;
      return;
    }
    if (pausesLeft_ > 0) {
      Deliver(host::EventKind::PauseKey);
      headless::AdvanceTime(inactiveMilliseconds);
      before_ = Observe();
      phase_ = Phase::Paused;
      return;
    }

    if (GameEngine::current == nullptr || GameEngine::current->asleep) {
      return Fail("the window is not active before frame " + std::to_string(frame));
    }
    frameTick_ = headless::CurrentTick();
    before_ = Observe();
    phase_ = Phase::Armed;
  }

  void FinishFrame() {
    const int frame = ++framesRun_;
    lastFrameTick_ = frameTick_;
    prepared_ = false;
    phase_ = Phase::Prepare;

    if (settings_.dump != nullptr) {
      *settings_.dump << FormatFrame(frame, frameTick_) << '\n';
      if (!*settings_.dump) return Fail("cannot write the dump");
    }
    // Each line reports the requests made since the previous one.
    headless::ClearSounds();
    headless::ClearMciCommands();

    for (const Shot& shot : settings_.shots) {
      if (shot.frame == frame && !headless::SaveWindowPng(shot.path))
        return Fail("cannot write " + shot.path);
    }
    if (settings_.afterFrame) {
      if (std::string stop = settings_.afterFrame(frame); !stop.empty()) return Fail(stop);
    }
    if (framesRun_ >= settings_.frames) Close();
  }

  // Through the host's events, as a user switching windows would: the queued
  // event is taken at once by a look at the queue that removes nothing, so
  // WM_ACTIVATE reaches the window inside this idle call. The host does not
  // call the idle handler again from within it.
  static void Deliver(host::EventKind kind) {
    host::Event event{};
    event.kind = kind;
    headless::QueueHostEvent(event);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  }

  static int FrameDelay() { return GameEngine::current != nullptr ? GameEngine::current->frameDelay : 0; }

  // As a user closing the window would, through the host, so that a demo
  // recorded of the run holds the close too.
  void Close() {
    phase_ = Phase::Closing;
    if (GameEngine::current == nullptr) return PostQuitMessage(3);
    host::Event event{};
    event.kind = host::EventKind::Close;
    headless::QueueHostEvent(event);
  }

  void Fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    Close();
  }

  const ReplaySettings& settings_;
  Phase phase_ = Phase::Prepare;
  bool prepared_ = false;
  int focusSwitchesLeft_ = 0;
  int pausesLeft_ = 0;
  int framesRun_ = 0;
  DWORD frameTick_ = 0;
  DWORD lastFrameTick_ = 0;
  Evidence before_{};
  std::string failure_;
};

}  // namespace

ReplayOutcome RunReplay(const ReplaySettings& settings) {
  headless::Reset();
  // OnWindowCreate seeds the random numbers with the tick count it reads.
  headless::SetTickCount(settings.startTick);

  Driver driver(settings);
  headless::SetIdleHandler([&driver] { driver.OnIdle(); });
  char commandLine[] = "";
  ReplayOutcome outcome;
  outcome.exitCode = WinMain(ModuleHandle(*settings.resources), nullptr, commandLine, SW_SHOWNORMAL);
  headless::SetIdleHandler({});

  outcome.framesRun = driver.FramesRun();
  outcome.failure = driver.Failure();
  if (outcome.failure.empty() && outcome.exitCode != 0) {
    outcome.failure = "the game ended with exit code " + std::to_string(outcome.exitCode);
  } else if (outcome.failure.empty() && outcome.framesRun < settings.frames) {
    outcome.failure = "the game ended after " + std::to_string(outcome.framesRun) + " frames";
  }
  return outcome;
}

}  // namespace replay
