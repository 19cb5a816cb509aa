// A small program on the real host, driven from outside by smoke_test.sh:
// it opens a window through the Windows calls, draws a known pattern, and
// reports on stdout what reaches it (activation, keys, the close request).
#include <cstdio>

#include "platform/win32.h"
#include "tests/support/Surface.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Dark blue ground; a red rectangle by FillRect at top left; a green one
// copied by BitBlt from a memory DC at top right; a yellow square of
// SetPixel dots at the bottom centre.
void DrawPattern(HDC dc) {
  RECT all{0, 0, kWidth, kHeight};
  HBRUSH ground = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &all, ground);
  DeleteObject(ground);

  RECT topLeft{0, 0, kWidth / 2, kHeight / 2};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &topLeft, red);
  DeleteObject(red);

  const auto memory = testsupport::Surface::Compatible(kWidth / 2, kHeight / 2, dc);
  RECT whole{0, 0, kWidth / 2, kHeight / 2};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(memory.dc(), &whole, green);
  DeleteObject(green);
  BitBlt(dc, kWidth / 2, 0, kWidth / 2, kHeight / 2, memory.dc(), 0, 0, SRCCOPY);

  for (int y = 170; y < 190; ++y)
    for (int x = 150; x < 170; ++x) SetPixel(dc, x, y, RGB(255, 255, 0));
}

LRESULT ReportMouse(const char* message, LPARAM lParam) {
  std::printf("%s %d %d\n", message, LOWORD(lParam), HIWORD(lParam));
  return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      std::printf("WM_ACTIVATE %lu\n", static_cast<unsigned long>(wParam));
      return 0;
    case WM_PAINT: {
      std::printf("WM_PAINT\n");
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      DrawPattern(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_MOUSEMOVE:
      return ReportMouse("WM_MOUSEMOVE", lParam);
    case WM_LBUTTONDOWN:
      return ReportMouse("WM_LBUTTONDOWN", lParam);
    case WM_LBUTTONUP:
      return ReportMouse("WM_LBUTTONUP", lParam);
    case WM_RBUTTONDOWN:
      return ReportMouse("WM_RBUTTONDOWN", lParam);
    case WM_RBUTTONUP:
      return ReportMouse("WM_RBUTTONUP", lParam);
    case WM_CLOSE:
      std::printf("WM_CLOSE\n");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

struct WatchedKey {
  int virtualKey;
  const char* name;
  bool down;
};

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  WNDCLASSEX windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.lpszClassName = "VantorelSdlSmoke";
  if (!RegisterClassExA(&windowClass)) return 2;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const int outerWidth = kWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int outerHeight = kHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  HWND window = CreateWindowExA(0, "VantorelSdlSmoke", "Vantorel SDL smoke", style, 0, 0, outerWidth,
                                outerHeight, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  // Drawing through GetDC as well as WM_PAINT: the picture must reach the
  // screen either way.
  HDC dc = GetDC(window);
  DrawPattern(dc);
  ReleaseDC(window, dc);
  std::printf("ready\n");

  WatchedKey keys[] = {
      {VK_LEFT, "LEFT", false},
      {VK_RIGHT, "RIGHT", false},
      {VK_UP, "UP", false},
      {VK_DOWN, "DOWN", false},
      {VK_SPACE, "SPACE", false},
      {VK_RETURN, "RETURN", false},
      {VK_ESCAPE, "ESCAPE", false},
      {VK_SHIFT, "SHIFT", false},
      {VK_CONTROL, "CONTROL", false},
      {VK_MENU, "MENU", false},
      {'A', "A", false},
      {'Z', "Z", false},
      {'0', "0", false},
      {'5', "5", false},
      {VK_F1, "F1", false},
      {VK_F1 + 11, "F12", false},
  };
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        std::printf("exit %d\n", static_cast<int>(msg.wParam));
        return static_cast<int>(msg.wParam);
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    for (WatchedKey& key : keys) {
      bool down = GetAsyncKeyState(key.virtualKey) < 0;
      if (down != key.down) {
        key.down = down;
        std::printf("key %s %s\n", key.name, down ? "down" : "up");
      }
    }
  }
}
