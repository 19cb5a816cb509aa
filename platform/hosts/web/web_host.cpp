// The host interface in a web page: the canvas, the page's keyboard and focus
// events, and the clock. The JavaScript half (host.js) keeps the page's state;
// this half asks it through small imported functions.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/hosts/host.h"
#include "platform/win32.h"

// clang-format off
EM_JS(void, web_show_window, (int width, int height), { Module.web.showWindow(width, height); });
EM_JS(void, web_present, (const void* rgba, int width, int height), {
  Module.web.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, web_screen_width, (), { return screen.width | 0; });
EM_JS(int, web_screen_height, (), { return screen.height | 0; });
EM_JS(int, web_next_event, (), { return Module.web.nextEvent(); });
EM_JS(int, web_key_down, (int virtualKey), { return Module.web.keyDown(virtualKey) ? 1 : 0; });
EM_JS(double, web_now, (), { return performance.now(); });
EM_JS(int, web_turn_due, (), { return Module.web.turnDue() ? 1 : 0; });
EM_ASYNC_JS(void, web_give_turn, (int milliseconds), { await Module.web.giveTurn(milliseconds); });
// clang-format on

namespace {

std::vector<std::uint32_t>& Rgba() {
  static std::vector<std::uint32_t> pixels;
  return pixels;
}

// Set while the page is being closed: the close runs to its end inside the
// pagehide event, where nothing may wait.
bool closing = false;

}  // namespace

namespace host {

bool OpenWindow(const char*, int, int, int clientWidth, int clientHeight, std::string*) {
  web_show_window(clientWidth, clientHeight);
  return true;
}

void CloseWindow() {}

// The page's icon is the game's icon already (favicon.ico beside the page).
void SetWindowIcon(const std::uint32_t*, int, int) {}

// The page says what it shows around the canvas; the window's title is not its.
void SetWindowTitle(const char*) {}

void Present(const std::uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  std::vector<std::uint32_t>& rgba = Rgba();
  rgba.resize(std::size_t(width) * height);
  // 0x00RRGGBB to the canvas's bytes R, G, B, A, in memory order.
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    const std::uint32_t p = pixels[i];
    rgba[i] = 0xFF000000u | (p & 0x0000FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
  }
  web_present(rgba.data(), width, height);
}

void ScreenSize(int* width, int* height) {
  if (width) *width = web_screen_width();
  if (height) *height = web_screen_height();
}

bool PollEvent(Event* event) {
  if (!event) return false;
  const int kind = web_next_event();
  if (kind < 0) return false;
  *event = Event{};
  event->kind = static_cast<EventKind>(kind);
  return true;
}

// The browser must get control back on every idle pass, or the page would
// freeze. It gets it for as long as the host may wait for events, as the SDL
// host waits, and a tick at a time for the rest; an event for the game ends
// the wait sooner. A replay played faster than it was recorded yields only
// when the page says the browser's turn is due: its passes stand for
// fractions of a millisecond, and each yield costs more than that.
void Idle(DWORD milliseconds) {
  if (closing || !web_turn_due()) return;
  web_give_turn(static_cast<int>(std::max<DWORD>(EventWaitWithin(milliseconds), 1)));
}

bool KeyDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && web_key_down(virtualKey); }

DWORD TickCount() { return static_cast<DWORD>(static_cast<std::uint64_t>(web_now())); }

bool ReadJoystick(JOYINFO*) { return false; }

}  // namespace host

// Called by the page on pagehide. The page may be gone before the frame loop
// runs again, so the close a user makes with the window's close button runs
// here at once: WM_CLOSE, and the messages it brings, up to WM_QUIT, which is
// posted again for the frame loop.
extern "C" EMSCRIPTEN_KEEPALIVE void vantorel_page_closing() {
  closing = true;
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchMessageA(&msg);
  }
}
