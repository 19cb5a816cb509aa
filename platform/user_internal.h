// The window side's shared state: windows, classes, activation. user.cpp
// owns windows and painting, messages.cpp the queue and the message loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace user {

struct Window {
  HWND handle = nullptr;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  std::string title;
  int clientWidth = 0;
  int clientHeight = 0;
  std::vector<std::uint32_t> pixels;  // the client surface, 0x00RRGGBB, top-down
  bool visible = false;
  bool destroying = false;
  bool invalid = false;  // whether the update region is non-empty
  RECT update{};         // its bounding rectangle
};

std::shared_ptr<Window> FindWindow(HWND handle);
// Every live window, oldest first.
std::vector<std::shared_ptr<Window>> AllWindows();
// The oldest shown window with something to repaint that the filter of
// PeekMessageA lets through (null: any window); null when there is none.
std::shared_ptr<Window> WindowToPaint(HWND filter);
// The window shown by the host, null when none is.
std::shared_ptr<Window> HostWindow();

// Calls the window procedure; the window stays alive until it returns even
// if the procedure destroys it.
LRESULT CallProcedure(std::shared_ptr<Window> window, UINT message, WPARAM wParam, LPARAM lParam);

// Makes this window the active one (null: none), sending WM_ACTIVATE to the
// window that loses the activation and then to the one that gains it. Does
// nothing when the activation does not change.
void Activate(const std::shared_ptr<Window>& window);

void InvalidateAll(Window& window);

// The message queue's part of a reset, and its part of destroying a window.
void ResetMessages();
void ForgetMessagesOf(HWND window);

}  // namespace user
