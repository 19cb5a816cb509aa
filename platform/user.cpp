// Window classes, windows, painting and the other USER32 services the engine
// stands on: system metrics and the key state.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi_internal.h"
#include "platform/handles_internal.h"
#include "platform/hosts/host.h"
#include "platform/hosts/seam.h"
#include "platform/icons_internal.h"
#include "platform/layer_internal.h"
#include "platform/loop_pace_internal.h"
#include "platform/user_internal.h"
#include "platform/win32.h"

namespace user {
namespace {

// Classic Windows frame sizes; CreateWindowExA takes the same amounts off the
// outer size that a program adds with GetSystemMetrics to get its client size.
constexpr int captionHeight = 19;
constexpr int dialogFrameWidth = 3;
constexpr int dialogFrameHeight = 3;
// No screen has more pixels on a side; a bigger window is refused.
constexpr int maxClientSide = 16384;

// A registered class as this layer keeps it. The name is copied, so the caller's WNDCLASSEXA and
// its strings may go away after registration.
struct WindowClass {
  std::string name;
  ATOM atom = 0;
  WNDPROC procedure = nullptr;
  HICON icon = nullptr;
};

struct State {
  std::vector<WindowClass> classes;
  ATOM nextAtom = 0xC000;  // where Windows numbers registered classes from
  layer::HandleTable<Window> windows{0x10000};
  // Weak on purpose: the handle table and the open device contexts own a window, and these two
  // only point at it. Once the last owner lets go, lock() gives null instead of a stale window.
  std::weak_ptr<Window> hostWindow;
  std::weak_ptr<Window> active;
  // Device contexts from GetDC and BeginPaint; each keeps its window's
  // surface alive until it is released.
  std::map<HDC, std::shared_ptr<Window>> deviceContexts;
};

State& Current() {
  static State state;
  return state;
}

// A class is asked for either by name, compared without regard to case, or by atom, passed as a
// small integer in place of the pointer. The result points into the classes vector, so it holds
// only until the next registration or reset.
const WindowClass* FindClass(LPCSTR name) {
  if (!name) return nullptr;
  for (const WindowClass& windowClass : Current().classes) {
    if (IS_INTRESOURCE(name) ? windowClass.atom == LOWORD(name)
                             : layer::EqualNoCase(windowClass.name.c_str(), name)) {
      return &windowClass;
    }
  }
  return nullptr;
}

// The device context draws straight into the window's pixels, with no copy between. The map entry
// shares ownership, so those pixels outlive a DestroyWindow that comes before the release.
HDC OpenSurfaceDc(const std::shared_ptr<Window>& window) {
  gdi::Surface surface{window->pixels.data(), window->clientWidth, window->clientHeight};
  HDC dc = gdi::CreateSurfaceDc(surface);
  if (dc) Current().deviceContexts[dc] = window;
  return dc;
}

// Deletes a device context of ours and shows the surface it drew on.
bool CloseSurfaceDc(HDC dc) {
  auto found = Current().deviceContexts.find(dc);
  // A context that did not come from OpenSurfaceDc, or was already released, is left alone.
  if (found == Current().deviceContexts.end()) return false;
  // Ownership is taken out of the map before the erase, because the entry may be the last owner
  // and the window is still read below.
  std::shared_ptr<Window> window = std::move(found->second);
  Current().deviceContexts.erase(found);
  DeleteDC(dc);
  // Only the window the host shows is presented. Drawing done during WM_DESTROY, or released after
  // the window is gone, changes its pixels but never reaches the screen.
  if (!window->destroying && window == HostWindow()) {
    host::Installed().Present(window->pixels.data(), window->clientWidth, window->clientHeight);
  }
  return true;
}

void Validate(Window& window) {
  window.invalid = false;
  window.update = RECT{};
}

}  // namespace

std::shared_ptr<Window> FindWindow(HWND handle) {
  if (!handle) return nullptr;
  return Current().windows.Find(layer::IdFromHandle(handle));
}

// The list is a copy that shares ownership, so windows may be created or destroyed while a caller
// walks it.
std::vector<std::shared_ptr<Window>> AllWindows() {
  std::vector<std::shared_ptr<Window>> all;
  for (const auto& [id, window] : Current().windows.All()) all.push_back(window);
  return all;
}

std::shared_ptr<Window> WindowToPaint(HWND filter) {
  for (const auto& [id, window] : Current().windows.All()) {
    if (window->visible && window->invalid && (!filter || filter == window->handle)) return window;
  }
  return nullptr;
}

std::shared_ptr<Window> HostWindow() { return Current().hostWindow.lock(); }

LRESULT CallProcedure(std::shared_ptr<Window> window, UINT message, WPARAM wParam, LPARAM lParam) {
  return window->procedure(window->handle, message, wParam, lParam);
}

void Activate(const std::shared_ptr<Window>& window) {
  std::shared_ptr<Window> previous = Current().active.lock();
  if (previous == window) return;
  // Stored before any message goes out, so a procedure that asks for the same activation again
  // finds it done and the call returns at once instead of recursing.
  Current().active = window;
  HWND gaining = window ? window->handle : nullptr;
  // Each side is told the other's handle in lParam; it is null when there is no other window.
  if (previous) CallProcedure(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(gaining));
  if (window)
    CallProcedure(window, WM_ACTIVATE, WA_ACTIVE,
                  reinterpret_cast<LPARAM>(previous ? previous->handle : nullptr));
}

void InvalidateAll(Window& window) {
  window.update = RECT{0, 0, window.clientWidth, window.clientHeight};
  // A client area with no width or no height is never invalid, so WindowToPaint does not pick it.
  window.invalid = window.clientWidth > 0 && window.clientHeight > 0;
}

}  // namespace user

using user::Current;
using user::FindWindow;
using user::Window;

// Returns 0 for a wrong cbSize, a missing procedure, a name that is empty or an integer, and a
// name already registered in any letter case. The first class gets atom 0xC000, the next 0xC001.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc) return 0;
  LPCSTR name = windowClass->lpszClassName;
  if (!name || IS_INTRESOURCE(name) || !*name || user::FindClass(name)) return 0;
  user::WindowClass added;
  added.name = name;
  added.atom = Current().nextAtom++;
  added.procedure = windowClass->lpfnWndProc;
  added.icon = windowClass->hIcon;
  Current().classes.push_back(added);
  return added.atom;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND, HMENU, HINSTANCE, LPVOID) {
  const user::WindowClass* windowClass = user::FindClass(className);
  if (!windowClass) return nullptr;

  int clientWidth = width;
  int clientHeight = height;
  // WS_CAPTION is more than one bit, so all of them must be set. An outer size of 646 by 505 gives
  // a client area of 640 by 480: 646 - 2 * 3, and 505 - (2 * 3 + 19).
  if ((style & WS_CAPTION) == WS_CAPTION) {
    clientWidth -= 2 * GetSystemMetrics(SM_CXDLGFRAME);
    clientHeight -= 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  }
  clientWidth = std::max(clientWidth, 0);
  clientHeight = std::max(clientHeight, 0);
  if (clientWidth > user::maxClientSide || clientHeight > user::maxClientSide) return nullptr;

  const char* title = windowName ? windowName : "";
  std::string why;
  // The host window is opened before any state is added here, so a failure has nothing to undo.
  if (!host::Installed().OpenWindow(title, x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                                    clientWidth, clientHeight, &why)) {
    return nullptr;
  }

  auto window = std::make_shared<Window>();
  window->procedure = windowClass->procedure;
  // Visibility lives in the visible flag, not in the stored style; the window starts hidden and
  // ShowWindow at the end acts on WS_VISIBLE.
  window->style = style & ~WS_VISIBLE;
  window->title = title;
  window->clientWidth = clientWidth;
  window->clientHeight = clientHeight;
  // Never empty, so a zero-sized window still has a valid pixel address.
  window->pixels.assign(std::max<std::size_t>(std::size_t(clientWidth) * clientHeight, 1), 0);
  user::InvalidateAll(*window);
  // The table becomes the lasting owner. This comes before WM_CREATE so that the procedure can
  // already use its handle with the other calls.
  window->handle = layer::HandleFromId<HWND>(Current().windows.Add(window));
  Current().hostWindow = window;
  if (const icons::Icon* icon = icons::FindIcon(windowClass->icon); icon && !icon->argb.empty()) {
    host::Installed().SetWindowIcon(icon->argb.data(), icon->width, icon->height);
  }

  HWND handle = window->handle;
  // An answer of -1 refuses the creation. The window is then taken down the usual way, WM_DESTROY
  // included; if the procedure has already destroyed it, the call just returns FALSE.
  if (user::CallProcedure(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (!FindWindow(handle)) return nullptr;  // destroyed while being created
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window || window->destroying) return FALSE;
  // Set before WM_DESTROY is sent, so a procedure that calls DestroyWindow again from there gets
  // FALSE instead of recursing.
  window->destroying = true;
  if (Current().active.lock() == window) Current().active.reset();
  // The handle still resolves while the procedure handles this message; it is removed from the
  // table only afterwards.
  user::CallProcedure(window, WM_DESTROY, 0, 0);
  user::ForgetMessagesOf(handle);
  Current().windows.Remove(layer::IdFromHandle(handle));
  // The local pointer keeps the window alive past its removal from the table, so the weak
  // hostWindow can still be compared here.
  if (user::HostWindow() == window) {
    host::Installed().WindowClosing();
    Current().hostWindow.reset();
    host::Installed().CloseWindow();
  }
  return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. Only a change from
// hidden to shown invalidates the client area, so showing a visible window again causes no
// repaint.
BOOL WINAPI ShowWindow(HWND handle, int showCommand) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window) return FALSE;
  const BOOL wasVisible = window->visible ? TRUE : FALSE;
  if (showCommand == SW_HIDE) {
    window->visible = false;
    if (Current().active.lock() == window) user::Activate(nullptr);
    return wasVisible;
  }
  if (!window->visible) {
    window->visible = true;
    user::InvalidateAll(*window);
  }
  // These show the window without giving it the activation.
  const bool activates = showCommand != SW_MINIMIZE && showCommand != 4 /* SW_SHOWNOACTIVATE */ &&
                         showCommand != 7 /* SW_SHOWMINNOACTIVE */ && showCommand != 8 /* SW_SHOWNA */;
  if (activates) user::Activate(window);
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND handle) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window) return FALSE;
  // Goes directly to the procedure, not through the queue, so the painting is done on return. The
  // region is cleared by BeginPaint, not here; a procedure that skips it leaves the window
  // invalid.
  if (window->visible && window->invalid) user::CallProcedure(window, WM_PAINT, 0, 0);
  return TRUE;
}

// A null handle means every window, and a null rectangle the whole client area. A rectangle wholly
// outside the client area adds nothing, yet the answer is still TRUE.
BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL) {
  std::vector<std::shared_ptr<Window>> targets;
  if (handle) {
    std::shared_ptr<Window> window = FindWindow(handle);
    if (!window) return FALSE;
    targets.push_back(window);
  } else {
    targets = user::AllWindows();
  }
  for (const std::shared_ptr<Window>& window : targets) {
    if (!rect) {
      user::InvalidateAll(*window);
      continue;
    }
    RECT part{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
              std::min<LONG>(rect->right, window->clientWidth),
              std::min<LONG>(rect->bottom, window->clientHeight)};
    if (part.left >= part.right || part.top >= part.bottom) continue;
    if (!window->invalid) {
      window->update = part;
    } else {
      RECT& update = window->update;
      // The region is kept as one bounding box, not as a list: (0, 0, 10, 10) joined with (20, 20,
      // 30, 30) becomes (0, 0, 30, 30), including the corners nobody asked for.
      update = RECT{std::min(update.left, part.left), std::min(update.top, part.top),
                    std::max(update.right, part.right), std::max(update.bottom, part.bottom)};
    }
    window->invalid = true;
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window || !rect) return FALSE;
  *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
  return TRUE;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->rcPaint = window->update;
  // Cleared after rcPaint is copied and before the program draws, so an InvalidateRect made during
  // painting survives and leads to another WM_PAINT.
  user::Validate(*window);
  paint->hdc = user::OpenSurfaceDc(window);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
  // The context alone identifies the window, so the handle is ignored. Closing it is what puts the
  // finished picture on screen.
  if (paint && paint->hdc) user::CloseSurfaceDc(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND handle) {
  std::shared_ptr<Window> window = FindWindow(handle);
  if (!window) return nullptr;
  return user::OpenSurfaceDc(window);
}

int WINAPI ReleaseDC(HWND, HDC dc) { return user::CloseSurfaceDc(dc) ? 1 : 0; }

int WINAPI GetSystemMetrics(int index) {
  int width = 0;
  int height = 0;
  switch (index) {
    case SM_CXSCREEN:
      host::Installed().ScreenSize(&width, &height);
      return width;
    case SM_CYSCREEN:
      host::Installed().ScreenSize(&width, &height);
      return height;
    case SM_CYCAPTION:
      return user::captionHeight;
    case SM_CXDLGFRAME:
      return user::dialogFrameWidth;
    case SM_CYDLGFRAME:
      return user::dialogFrameHeight;
    default:
      return 0;
  }
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 0xFF) return 0;
  pace::InputPolled();
  // Only the top bit is reported, which makes the result negative while the key is down. The low
  // bit, which Windows may set for a press since the last call, stays 0.
  return host::Installed().KeyDown(virtualKey) ? static_cast<SHORT>(-0x8000) : 0;
}

namespace layer {

HWND HostWindow() {
  std::shared_ptr<user::Window> window = user::HostWindow();
  return window ? window->handle : nullptr;
}

// The pointer is borrowed from the window and must not be kept past its destruction. Without a
// host window the result is null and neither size is written.
const std::uint32_t* HostWindowPixels(int* width, int* height) {
  std::shared_ptr<user::Window> window = user::HostWindow();
  if (!window) return nullptr;
  *width = window->clientWidth;
  *height = window->clientHeight;
  return window->pixels.data();
}

// Drops the state without sending WM_DESTROY or asking the host to close its window. nextAtom is
// not set back, so classes registered afterwards get new atoms.
void ResetWindows() {
  user::State& state = Current();
  state.classes.clear();
  state.windows.Clear();
  state.hostWindow.reset();
  state.active.reset();
  state.deviceContexts.clear();
  user::ResetMessages();
}

}  // namespace layer
