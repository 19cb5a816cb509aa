// The host interface without a display: the window is a record of its size
// and of the pixels last shown, events come from a queue the test fills, and
// time is a clock that moves only when told to.
#include <algorithm>

#include "platform/hosts/headless/headless_internal.h"
#include "platform/hosts/host.h"

namespace host {

using headless::Host;

bool OpenWindow(const char* title, int x, int y, int clientWidth, int clientHeight, std::string* why) {
  if (Host().failNextWindow) {
    Host().failNextWindow = false;
    if (why) *why = "no display";
    return false;
  }
  Host().windowOpen = true;
  Host().windowTitle = title ? title : "";
  Host().windowX = x;
  Host().windowY = y;
  Host().windowWidth = clientWidth;
  Host().windowHeight = clientHeight;
  Host().pixels = nullptr;
  Host().icon = {};
  return true;
}

void CloseWindow() {
  Host().windowOpen = false;
  Host().windowWidth = 0;
  Host().windowHeight = 0;
  Host().pixels = nullptr;
}

void SetWindowIcon(const std::uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0) return;
  Host().icon.argb.assign(argb, argb + std::size_t(width) * height);
  Host().icon.width = width;
  Host().icon.height = height;
}

void SetWindowTitle(const char* title) {
  if (Host().windowOpen) Host().windowTitle = title ? title : "";
}

void Present(const std::uint32_t* pixels, int width, int height) {
  if (!Host().windowOpen) return;
  Host().pixels = pixels;
  Host().windowWidth = width;
  Host().windowHeight = height;
  ++Host().presents;
}

void ScreenSize(int* width, int* height) {
  if (width) *width = Host().screenWidth;
  if (height) *height = Host().screenHeight;
}

bool PollEvent(Event* event) {
  if (!event || Host().events.empty()) return false;
  *event = Host().events.front();
  Host().events.pop_front();
  return true;
}

void Idle(DWORD milliseconds) {
  Host().idleWait = milliseconds;
  // A handler that runs a message loop of its own must not re-enter itself.
  if (!Host().idleHandler || Host().insideIdleHandler) return;
  Host().insideIdleHandler = true;
  std::function<void()> handler = Host().idleHandler;
  handler();
  Host().insideIdleHandler = false;
}

bool KeyDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && Host().keys[virtualKey]; }

DWORD TickCount() { return Host().tick; }

bool ReadJoystick(JOYINFO* info) {
  if (!Host().joystickPresent || !info) return false;
  *info = Host().joystick;
  return true;
}

}  // namespace host
