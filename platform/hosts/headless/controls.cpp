// The test's side of the headless host: setting the clock, the keys and the
// screen, and reading back what the program showed.
#include "platform/hosts/headless/headless.h"
#include "platform/hosts/headless/headless_internal.h"
#include "platform/layer_internal.h"

namespace headless {

// Gives the test's setters and readers and the host's own functions one shared HostState, built on
// the first call. What a setter stores here takes effect when the program next asks the host, as
// in KeyDown, PollEvent or Idle; the window readers return what OpenWindow and Present left
// behind.
HostState& Host() {
  static HostState state;
  return state;
}

void Reset() {
  // The services first: they may still hold pointers into the host's records.
  layer::ResetWindows();
  layer::ResetIcons();
  layer::ResetFiles();
  layer::ResetMultimedia();
  layer::ResetRandom();
  Host() = HostState{};
  // The layer holds the observer pointer, not HostState, so it is set again once the layer's
  // services have been reset.
  InstallMultimediaObserver();
}

void SetTickCount(DWORD tick) { Host().tick = tick; }
DWORD CurrentTick() { return Host().tick; }
// The sum wraps at 32 bits; SoundPlaying and MusicPosition subtract unsigned ticks, so 0xFFFFFFF0
// advanced by 0x20 reads 0x10 yet still counts 0x20 elapsed.
void AdvanceTime(DWORD milliseconds) { Host().tick += milliseconds; }

void SetKey(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) Host().keys[virtualKey] = down;
}

void ReleaseAllKeys() {
  for (bool& key : Host().keys) key = false;
}

void SetJoystick(bool present, const JOYINFO& state) {
  Host().joystickPresent = present;
  Host().joystick = state;
}

void SetScreenSize(int width, int height) {
  Host().screenWidth = width;
  Host().screenHeight = height;
}

void FailNextWindow(bool fail) { Host().failNextWindow = fail; }
// Idle runs a copy of the handler, so a running handler may replace or remove itself here.
void SetIdleHandler(std::function<void()> handler) { Host().idleHandler = std::move(handler); }

DWORD IdleWait() { return Host().idleWait; }
void QueueHostEvent(const host::Event& event) { Host().events.push_back(event); }

int WindowWidth() { return Host().windowOpen ? Host().windowWidth : 0; }
int WindowHeight() { return Host().windowOpen ? Host().windowHeight : 0; }
// Stays null from OpenWindow until the first Present, and then points at the layer's own surface.
const std::uint32_t* WindowPixels() { return Host().windowOpen ? Host().pixels : nullptr; }

COLORREF WindowPixel(int x, int y) {
  const std::uint32_t* pixels = WindowPixels();
  if (!pixels || x < 0 || y < 0 || x >= Host().windowWidth || y >= Host().windowHeight) return CLR_INVALID;
  // Rows are packed without padding: at width 640, pixel (3, 2) is at index 1283.
  const std::uint32_t rgb = pixels[std::size_t(y) * Host().windowWidth + x];
  // COLORREF keeps red in the low byte, so 0x00112233 comes back as 0x00332211.
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int PresentCount() { return Host().presents; }

bool SaveWindowPng(const std::string& path) {
  const std::uint32_t* pixels = WindowPixels();
  if (!pixels) return false;
  return WritePng(path, pixels, Host().windowWidth, Host().windowHeight);
}

bool WindowOpen() { return Host().windowOpen; }
// CloseWindow leaves the title, position and icon in place, so they can still be read afterwards.
std::string WindowTitle() { return Host().windowTitle; }
int WindowX() { return Host().windowX; }
int WindowY() { return Host().windowY; }
const WindowIconImage& WindowIcon() { return Host().icon; }

std::uint64_t RandomDraws() { return layer::RandomDraws(); }

}  // namespace headless
