#include "programs/vantorel-web/web_demo.h"

#include <emscripten.h>

#include <cstdint>

#include "demo/demo.h"
#include "game/DemoFacts.h"

// clang-format off
EM_JS(void, web_demo_recorded, (const char* bytes, int size), {
  if (Module.web.demo) Module.web.demo.recorded(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, web_demo_replay_ended, (const char* summary, const char* failure), {
  if (Module.web.demo) Module.web.demo.replayEnded(UTF8ToString(summary), UTF8ToString(failure));
});
// What the person watching asked for since the last look: a speed (0 for no
// change) and how many rounds to skip ahead.
EM_JS(int, web_demo_wanted_speed, (), { return Module.web.demo ? Module.web.demo.takeSpeed() : 0; });
EM_JS(int, web_demo_wanted_skips, (), { return Module.web.demo ? Module.web.demo.takeSkips() : 0; });
EM_JS(void, web_demo_round_began, (int round, int frame, int landed), {
  if (Module.web.demo) Module.web.demo.roundBegan(round, frame, !!landed);
});
EM_JS(void, web_demo_skipping, (int skipping), {
  if (Module.web.demo) Module.web.demo.skipping(!!skipping);
});
// clang-format on

namespace {

std::size_t roundsHanded = 0;

void HandRecording() {
  const std::string bytes = demo::RecordedDemo();
  if (!bytes.empty()) web_demo_recorded(bytes.data(), static_cast<int>(bytes.size()));
}

// A replay's controls act between frames, never inside one: the page's
// buttons only leave a wish, taken here. Skips wait for one another, so
// "round 3" from the title is three skips, each landing on a round's first
// frame.
struct Watching {
  int skipsWanted = 0;
  bool skipping = false;
  std::uint32_t frameSeen = 0;
  bool inRound = false;
  int roundsBegun = 0;
};
Watching watching;

void OnPlaybackIdle() {
  if (const int speed = web_demo_wanted_speed()) demo::SetPlaybackSpeed(speed);
  watching.skipsWanted += web_demo_wanted_skips();

  const std::uint32_t frame = demo::FramesRun();
  const bool skipping = demo::SkippingToNextRound();
  if (frame != watching.frameSeen) {
    watching.frameSeen = frame;
    const bool inRound = ReadGameFacts().inRound;
    if (inRound && !watching.inRound) {
      ++watching.roundsBegun;
      web_demo_round_began(watching.roundsBegun, static_cast<int>(frame), watching.skipping && !skipping);
    }
    watching.inRound = inRound;
  }
  if (!skipping && watching.skipsWanted > 0) {
    --watching.skipsWanted;
    demo::SkipToNextRound();
  }
  const bool nowSkipping = demo::SkippingToNextRound();
  if (nowSkipping != watching.skipping) web_demo_skipping(nowSkipping);
  watching.skipping = nowSkipping;
}

void OnIdle() {
  if (demo::Playing()) return OnPlaybackIdle();
  if (!demo::Recording() || demo::FinishedRounds().size() == roundsHanded) return;
  roundsHanded = demo::FinishedRounds().size();
  HandRecording();
}

}  // namespace

namespace webdemo {

void InstallHandOver() { demo::SetIdleHook(OnIdle); }

void ReplayEnded(const std::string& summary, const std::string& failure) {
  web_demo_replay_ended(summary.c_str(), failure.c_str());
}

}  // namespace webdemo

// Called by the page as it closes, while the game waits in its idle pass: the
// demo of the whole visit.
extern "C" EMSCRIPTEN_KEEPALIVE void vantorel_demo_snapshot() {
  if (demo::Recording()) HandRecording();
}
