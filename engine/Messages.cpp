// The main window: its class, its creation and the dispatch of its messages to the game.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive while the window is torn down, after the game has
  // deleted the engine, get the default treatment.
  GameEngine* engine = GameEngine::current;
  if (engine == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return engine->HandleMessage(window, message, wParam, lParam);
}

BOOL GameEngine::CreateMainWindow(int showCommand) {
  WNDCLASSEXA windowClassRecord{};
  windowClassRecord.cbSize = sizeof(windowClassRecord);
  windowClassRecord.style = CS_HREDRAW | CS_VREDRAW;  // no CS_DBLCLKS: a double click is two clicks
  windowClassRecord.lpfnWndProc = WindowProc;
  windowClassRecord.cbClsExtra = 0;
  windowClassRecord.cbWndExtra = 0;
  windowClassRecord.hInstance = instance;
  windowClassRecord.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(iconId));
  windowClassRecord.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(smallIconId));
  windowClassRecord.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClassRecord.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
  windowClassRecord.lpszMenuName = nullptr;
  windowClassRecord.lpszClassName = windowClass;
  if (RegisterClassExA(&windowClassRecord) == 0) return FALSE;

  // The class has no menu, so no menu bar is added to the frame.
  int outerWidth = clientWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  int outerHeight = clientHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  int left = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;

  // WM_CREATE, and with it OnWindowCreate, runs inside this call.
  constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  window = CreateWindowExA(0, windowClass, title, style, left, top, outerWidth, outerHeight, nullptr, nullptr,
                           instance, nullptr);
  if (window == nullptr) return FALSE;

  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return TRUE;
}

LRESULT GameEngine::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      this->window = window;
      OnWindowCreate(window);
      return 0;
    case WM_DESTROY:
      // The game deletes the engine here; nothing below may touch it.
      OnWindowDestroy();
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      // The whole value counts, not only the low word: a minimized window
      // being activated carries WA_INACTIVE with the minimized flag above it.
      if (static_cast<DWORD>(wParam) != 0) {
        OnWindowActivate(window);
        asleep = FALSE;
      } else {
        OnWindowDeactivate(window);
        asleep = TRUE;
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      DrawScene(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnMouseDown(LOWORD(lParam), HIWORD(lParam), 1);
      return 0;
    case WM_LBUTTONUP:
      OnMouseUp(LOWORD(lParam), HIWORD(lParam), 1);
      return 0;
    case WM_RBUTTONDOWN:
      OnMouseDown(LOWORD(lParam), HIWORD(lParam), 0);
      return 0;
    case WM_RBUTTONUP:
      OnMouseUp(LOWORD(lParam), HIWORD(lParam), 0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
