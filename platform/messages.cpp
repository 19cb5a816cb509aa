// The message queue and the loop's view of it: posted messages, the quit
// request, paint requests, and the host's events turned into messages.
#include <deque>
#include <string>

#include "platform/hosts/host.h"
#include "platform/hosts/seam.h"
#include "platform/loop_pace_internal.h"
#include "platform/user_internal.h"
#include "platform/win32.h"

namespace user {
namespace {

// Mouse button bits in a mouse message's wParam.
constexpr WPARAM noButtons = 0;

struct Queue {
  std::deque<MSG> posted;
  bool quitRequested = false;
  int exitCode = 0;
  WPARAM buttons = noButtons;
};

Queue& Messages() {
  static Queue queue;
  return queue;
}

// A pause is an inactive window the player asked for: the program sleeps as
// it does without the focus, and only the pause key wakes it, whatever the
// focus does meanwhile. Without the focus the key does nothing.
struct Pause {
  bool paused = false;
  bool focusLost = false;
};

Pause& Paused() {
  static Pause pause;
  return pause;
}

constexpr const char* pausedTitle = " - paused";

void TogglePause(const std::shared_ptr<Window>& window) {
  Pause& pause = Paused();
  if (pause.focusLost) return;
  pause.paused = !pause.paused;
  Activate(pause.paused ? nullptr : window);
  const std::string title = pause.paused ? window->title + pausedTitle : window->title;
  host::Installed().SetWindowTitle(title.c_str());
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = host::Installed().MessageTime();
  return msg;
}

// A null filter takes every message, (HWND)-1 only those posted to no window.
bool WindowMatches(HWND message, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return message == nullptr;
  return message == filter;
}

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

void PostMouse(const std::shared_ptr<Window>& window, UINT message, const host::Event& event) {
  Messages().posted.push_back(
      MakeMessage(window->handle, message, Messages().buttons, MAKELPARAM(event.x, event.y)));
}

// Everything the host has to report, in the order it happened. Activation is
// sent at once, as Windows sends it; input and closing are posted.
void PumpHostEvents() {
  host::Event event{};
  while (host::Installed().PollEvent(&event)) {
    std::shared_ptr<Window> window = HostWindow();
    if (!window) continue;
    Queue& queue = Messages();
    switch (event.kind) {
      // These send their messages here, not through the queue: the loop
      // must still look again at once, as after a message it took (an
      // engine woken by WM_ACTIVATE has a frame to run).
      case host::EventKind::Activate:
        Paused().focusLost = false;
        if (!Paused().paused) Activate(window);
        pace::MessageTaken();
        break;
      case host::EventKind::Deactivate:
        Paused().focusLost = true;
        Activate(nullptr);
        pace::MessageTaken();
        break;
      case host::EventKind::PauseKey:
        TogglePause(window);
        pace::MessageTaken();
        break;
      case host::EventKind::Close:
        queue.posted.push_back(MakeMessage(window->handle, WM_CLOSE, 0, 0));
        break;
      case host::EventKind::Expose:
        InvalidateAll(*window);
        break;
      case host::EventKind::MouseMove:
        PostMouse(window, WM_MOUSEMOVE, event);
        break;
      case host::EventKind::MouseDown:
        queue.buttons |= event.left ? MK_LBUTTON : MK_RBUTTON;
        PostMouse(window, event.left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, event);
        break;
      case host::EventKind::MouseUp:
        queue.buttons &= ~static_cast<WPARAM>(event.left ? MK_LBUTTON : MK_RBUTTON);
        PostMouse(window, event.left ? WM_LBUTTONUP : WM_RBUTTONUP, event);
        break;
    }
  }
}

}  // namespace

void ResetMessages() {
  Messages() = Queue{};
  Paused() = Pause{};
  pace::Reset();
}

void ForgetMessagesOf(HWND window) {
  std::erase_if(Messages().posted, [window](const MSG& msg) { return msg.hwnd == window; });
}

}  // namespace user

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (!msg) return FALSE;
  host::Installed().PeekStarted();
  user::PumpHostEvents();
  user::Queue& queue = user::Messages();
  const bool remove = (removeMessage & PM_REMOVE) != 0;

  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (user::WindowMatches(it->hwnd, window) && user::InRange(it->message, filterMin, filterMax)) {
      *msg = *it;
      if (remove) queue.posted.erase(it);
      pace::MessageTaken();
      return TRUE;
    }
  }
  // WM_QUIT belongs to no window, so a filter for one window never takes it.
  if (queue.quitRequested && user::WindowMatches(nullptr, window) &&
      user::InRange(WM_QUIT, filterMin, filterMax)) {
    *msg = user::MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0);
    if (remove) queue.quitRequested = false;
    pace::MessageTaken();
    return TRUE;
  }
  // WM_PAINT is never queued: it comes while a shown window has something to
  // repaint, until the window is validated, whether or not it is "removed".
  const bool threadMessagesOnly = window == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  if (!threadMessagesOnly && user::InRange(WM_PAINT, filterMin, filterMax)) {
    if (std::shared_ptr<user::Window> invalid = user::WindowToPaint(window)) {
      *msg = user::MakeMessage(invalid->handle, WM_PAINT, 0, 0);
      pace::MessageTaken();
      return TRUE;
    }
  }
  const DWORD now = host::Installed().TickCount();
  host::Installed().QueueEmpty();
  host::Installed().Idle(pace::IdleWait(now));
  return FALSE;
}

// There are no keyboard messages to turn into characters.
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  std::shared_ptr<user::Window> window = user::FindWindow(msg->hwnd);
  if (!window) return 0;
  return user::CallProcedure(window, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<user::Window> window = user::FindWindow(handle);
  if (!window) return 0;
  return user::CallProcedure(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (handle && !user::FindWindow(handle)) return FALSE;
  user::Messages().posted.push_back(user::MakeMessage(handle, message, wParam, lParam));
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  user::Messages().quitRequested = true;
  user::Messages().exitCode = exitCode;
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(handle, &paint)) EndPaint(handle, &paint);
      return 0;
    }
    default:
      return 0;
  }
}
