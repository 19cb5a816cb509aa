/*
 * Carries the services' host calls through one replaceable object. A caller asks Installed() for
 * the current Seam and calls it; the base class forwards to the free functions in host, so a
 * derived seam overrides just the calls it wants to watch. Install swaps the pointer behind
 * Installed(), which starts at a built-in plain Seam and is never null.
 */
#include "platform/hosts/seam.h"

namespace host {

bool Seam::OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight, std::string* why) {
  // Without the host:: prefix the name would find this member again and recurse without end.
  return host::OpenWindow(title, x, y, clientWidth, clientHeight, why);
}
void Seam::CloseWindow() { host::CloseWindow(); }
void Seam::SetWindowIcon(const std::uint32_t* argb, int width, int height) {
  host::SetWindowIcon(argb, width, height);
}
void Seam::SetWindowTitle(const char* title) { host::SetWindowTitle(title); }
void Seam::Present(const std::uint32_t* pixels, int width, int height) {
  host::Present(pixels, width, height);
}
void Seam::ScreenSize(int* width, int* height) { host::ScreenSize(width, height); }
bool Seam::PollEvent(Event* event) { return host::PollEvent(event); }
void Seam::Idle(DWORD milliseconds) { host::Idle(milliseconds); }
bool Seam::KeyDown(int virtualKey) { return host::KeyDown(virtualKey); }
DWORD Seam::TickCount() { return host::TickCount(); }
bool Seam::ReadJoystick(JOYINFO* info) { return host::ReadJoystick(info); }
bool Seam::PlayWave(const BYTE* wave, std::size_t size, DWORD durationMs) {
  return host::PlayWave(wave, size, durationMs);
}
bool Seam::WavePlaying() { return host::WavePlaying(); }
bool Seam::MusicLoad(const char* path) { return host::MusicLoad(path); }
bool Seam::MusicPlayFromStart() { return host::MusicPlayFromStart(); }
bool Seam::MusicPause() { return host::MusicPause(); }
bool Seam::MusicResume() { return host::MusicResume(); }
void Seam::MusicStop() { host::MusicStop(); }
void Seam::MusicFree() { host::MusicFree(); }
// Goes to the host's clock directly, so a seam that overrides TickCount does not see this read.
DWORD Seam::MessageTime() { return host::TickCount(); }

namespace {

Seam plain;
Seam* installed = &plain;

}  // namespace

Seam& Installed() { return *installed; }

Seam* Install(Seam* seam) {
  Seam* before = installed;
  installed = seam ? seam : &plain;
  return before;
}

}  // namespace host
