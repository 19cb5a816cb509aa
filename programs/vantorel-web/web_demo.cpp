#include "programs/vantorel-web/web_demo.h"

#include <emscripten.h>

#include "demo/demo.h"

// clang-format off
EM_JS(void, web_demo_recorded, (const char* bytes, int size), {
  if (Module.web.demo) Module.web.demo.recorded(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, web_demo_replay_ended, (const char* summary, const char* failure), {
  if (Module.web.demo) Module.web.demo.replayEnded(UTF8ToString(summary), UTF8ToString(failure));
});
// clang-format on

namespace {

std::size_t roundsHanded = 0;

void HandRecording() {
  const std::string bytes = demo::RecordedDemo();
  if (!bytes.empty()) web_demo_recorded(bytes.data(), static_cast<int>(bytes.size()));
}

void OnIdle() {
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
