// Windows and messages on the headless host: what reaches the window
// procedure, in which order, and inside which call.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"
#include "tests/support/Rect.h"

namespace {

// One call of the window procedure, as RecordingProc saw it. It is a plain aggregate, so a test
// can write its expected messages as brace lists.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  int depth;  // how many of the test's own API calls were running
};

// Filled by RecordingProc in the order of arrival and shared by the whole file. Tests clear it
// midway so that what follows holds only the messages of the next call.
std::vector<Received> received;
// Raised and lowered only by Inside. A message recorded at depth 1 was sent while the wrapped call
// was still running; depth 0 means it came through the loop or from a call the test did not wrap.
int callDepth = 0;
// Lets a test answer one message its own way; returns true when it did.
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> answer;

// The message is recorded before anyone handles it, so it appears in the list even when `answer`
// takes it over. The test for an empty `answer` is needed because calling an empty std::function
// throws.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({message, wParam, lParam, callDepth});
  LRESULT result = 0;
  if (answer && answer(window, message, wParam, lParam, &result)) return result;
  // Destroying the window ends the program's loop. The 7 travels as the exit code and comes back
  // as the wParam of WM_QUIT, where the close test looks for it.
  if (message == WM_DESTROY) {
    PostQuitMessage(7);
    return 0;
  }
  // Tests lean on the default processing: it validates the window on WM_PAINT and destroys it on
  // WM_CLOSE. Swallowing those messages here would leave the window invalid or open.
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs an API call and marks the messages that arrive inside it.
template <class Call>
auto Inside(Call call) {
  // The result is held in a variable so that the depth drops only after the call has ended. The
  // call must therefore return a value; a void one does not compile.
  ++callDepth;
  auto result = call();
  --callDepth;
  return result;
}

// Reduces the record to message codes, in order of arrival, for tests that compare the sequence
// and not the parameters.
std::vector<UINT> Messages() {
  std::vector<UINT> messages;
  for (const Received& r : received) messages.push_back(r.message);
  return messages;
}

// Builds a record that registers as it stands, given a usable name and procedure. The name is kept
// as a pointer and may be null, which the refusal test uses to make incomplete classes.
WNDCLASSEXA ClassNamed(LPCSTR name, WNDPROC procedure = RecordingProc) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  return windowClass;
}

// Has a caption and a frame, so the outer size of such a window is larger than its client area;
// CreateGameWindow adds the difference.
constexpr DWORD gameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Starts each test with an empty record, no custom answer and the class "Vantorel" registered,
// since the record, the depth and the answer are globals that outlive a test.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the registration below: a duplicate class name is refused, so the class of
    // an earlier test in the same process has to be gone first.
    headless::Reset();
    received.clear();
    callDepth = 0;
    answer = nullptr;
    WNDCLASSEXA windowClass = ClassNamed("Vantorel");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
  }
  // The stored function may refer to locals of the test body, which no longer exist here.
  void TearDown() override { answer = nullptr; }

  // A window whose client area is 1000 x 700, sized the way the engine sizes it.
  HWND CreateGameWindow() {
    // With frames of 3 and a caption of 19, as the metrics test expects, the outer size is 1000 +
    // 6 = 1006 by 700 + 6 + 19 = 725.
    const int width = 1000 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    const int height = 700 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    return CreateWindowExA(0, "Vantorel", "Vantorel", gameStyle, 100, 50, width, height, nullptr, nullptr,
                           nullptr, nullptr);
  }

  // Gives a window that is visible, active and already painted, with the messages of getting there
  // forgotten. Without UpdateWindow the window would still be invalid, and the first peek of a
  // test could return WM_PAINT.
  HWND ShownWindow() {
    HWND window = CreateGameWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    received.clear();
    return window;
  }
};

TEST_F(WindowTest, CreateWindow_SendsCreateInsideTheCallAndKeepsTheClientSize) {
  HWND window = Inside([&] { return CreateGameWindow(); });
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_CREATE});
  // Depth 1 proves that WM_CREATE was sent directly and did not wait in the queue for the loop.
  EXPECT_EQ(received[0].depth, 1);

  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 1000);
  EXPECT_EQ(client.bottom, 700);
  EXPECT_TRUE(headless::WindowOpen());
  EXPECT_EQ(headless::WindowTitle(), "Vantorel");
  // The position is that of the outer window as passed in, while the width and height below are
  // those of the client area.
  EXPECT_EQ(headless::WindowX(), 100);
  EXPECT_EQ(headless::WindowY(), 50);
  EXPECT_EQ(headless::WindowWidth(), 1000);
  EXPECT_EQ(headless::WindowHeight(), 700);
}

TEST_F(WindowTest, CreateWindow_CreateAnsweringMinusOneDestroysTheWindowAndGivesNull) {
  // The -1 counts only for WM_CREATE, where the function returns true. For other messages
  // RecordingProc ignores it and goes on as usual, so the WM_DESTROY that follows still gets its
  // normal handling.
  answer = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = -1;
    return message == WM_CREATE;
  };
  EXPECT_EQ(CreateGameWindow(), nullptr);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  EXPECT_FALSE(headless::WindowOpen());
}

TEST_F(WindowTest, CreateWindow_WithoutDisplayGivesNullWithoutCallingTheProcedure) {
  headless::FailNextWindow();
  EXPECT_EQ(CreateGameWindow(), nullptr);
  EXPECT_TRUE(received.empty());
  EXPECT_NE(CreateGameWindow(), nullptr);  // only the next window fails
}

TEST_F(WindowTest, CreateWindow_UnknownClassGivesNull) {
  EXPECT_EQ(
      CreateWindowExA(0, "NoSuchClass", "", gameStyle, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_FALSE(headless::WindowOpen());
}

TEST_F(WindowTest, RegisterClass_RefusesIncompleteOrDuplicateClasses) {
  struct Case {
    const char* what;
    WNDCLASSEXA windowClass;
  };
  // Complete except for its size field, so only that field can be the reason for the refusal.
  WNDCLASSEXA wrongSize = ClassNamed("Sized");
  wrongSize.cbSize = 4;
  const Case cases[] = {
      {"no class name", ClassNamed(nullptr)},
      {"empty class name", ClassNamed("")},
      {"no window procedure", ClassNamed("NoProcedure", nullptr)},
      {"duplicate name", ClassNamed("Vantorel")},
      {"duplicate name in other case", ClassNamed("VANTOREL")},
      {"wrong record size", wrongSize},
  };
  for (const Case& c : cases) EXPECT_EQ(RegisterClassExA(&c.windowClass), 0) << c.what;
  EXPECT_EQ(RegisterClassExA(nullptr), 0);
  // A sound class still registers after the refusals, which shows that they came from the records
  // themselves.
  WNDCLASSEXA other = ClassNamed("Other");
  EXPECT_NE(RegisterClassExA(&other), 0);
}

TEST_F(WindowTest, ShowWindow_ActivatesInsideTheCallOnlyOnce) {
  HWND window = CreateGameWindow();
  received.clear();
  Inside([&] { return ShowWindow(window, SW_SHOWNORMAL); });
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_ACTIVATE});
  EXPECT_EQ(received[0].wParam, WPARAM{WA_ACTIVE});
  EXPECT_EQ(received[0].depth, 1);

  received.clear();
  // The return value tells whether the window was visible before the call, not whether the call
  // worked.
  EXPECT_TRUE(ShowWindow(window, SW_SHOWNORMAL));  // was visible already
  EXPECT_TRUE(received.empty());

  ShowWindow(window, SW_HIDE);
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_ACTIVATE});
  EXPECT_EQ(received[0].wParam, WPARAM{WA_INACTIVE});
}

TEST_F(WindowTest, UpdateWindow_PaintsInsideTheCallOnlyWhileInvalid) {
  HWND window = CreateGameWindow();
  ShowWindow(window, SW_SHOWNORMAL);
  received.clear();

  Inside([&] { return UpdateWindow(window); });
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
  EXPECT_EQ(received[0].depth, 1);

  received.clear();
  UpdateWindow(window);  // the default paint validated it
  EXPECT_TRUE(received.empty());

  // Invalidating a 10 x 10 part is enough to bring one more WM_PAINT.
  RECT part{10, 10, 20, 20};
  InvalidateRect(window, &part, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(Messages(), std::vector<UINT>{WM_PAINT});
}

TEST_F(WindowTest, UpdateWindow_HiddenWindowIsNotPainted) {
  // Never shown, so UpdateWindow has to send nothing.
  HWND window = CreateGameWindow();
  received.clear();
  UpdateWindow(window);
  EXPECT_TRUE(received.empty());
}

TEST_F(WindowTest, BeginPaint_ReportsTheUpdateRectangleAndValidates) {
  HWND window = ShownWindow();
  RECT first{10, 20, 30, 40};
  RECT second{100, 5, 120, 25};
  InvalidateRect(window, &first, FALSE);
  InvalidateRect(window, &second, FALSE);
  PAINTSTRUCT paint{};
  ASSERT_NE(BeginPaint(window, &paint), nullptr);
  // The smallest rectangle around both parts: left min(10, 100) = 10, top min(20, 5) = 5, right
  // max(30, 120) = 120, bottom max(40, 25) = 40.
  EXPECT_EQ(paint.rcPaint, (RECT{10, 5, 120, 40}));
  EXPECT_TRUE(EndPaint(window, &paint));
  MSG msg{};
  // BeginPaint was called outside WM_PAINT here, and an empty queue shows that it validated the
  // window by itself.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, Close_DestroysThroughDefaultProcessingAndEndsTheLoopWithTheExitCode) {
  HWND window = ShownWindow();
  ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));

  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, UINT{WM_CLOSE});
  // One dispatch runs the whole chain: WM_CLOSE goes to the default processing, which destroys the
  // window, which sends WM_DESTROY, whose handler posts the quit.
  DispatchMessageA(&msg);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(headless::WindowOpen());
  RECT client{};
  EXPECT_FALSE(GetClientRect(window, &client));

  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  EXPECT_EQ(msg.wParam, WPARAM{7});
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // WM_QUIT comes once
}

TEST_F(WindowTest, PeekMessage_ReturnsPostedMessagesThenQuitThenPaint) {
  HWND window = CreateGameWindow();
  ShowWindow(window, SW_SHOWNORMAL);  // leaves the window invalid
  PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  // Asked for before the loop starts, yet it must wait behind the posted messages. The paint,
  // pending longest of all, comes last.
  PostQuitMessage(3);

  std::vector<UINT> taken;
  MSG msg{};
  // The limit of 4 is needed because nothing is dispatched: the window stays invalid, and WM_PAINT
  // would be returned again on every further peek.
  for (int i = 0; i < 4 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    taken.push_back(msg.message);
    // WM_QUIT belongs to the thread and not to a window, so its handle is null.
    EXPECT_EQ(msg.hwnd, msg.message == WM_QUIT ? nullptr : window);
  }
  EXPECT_EQ(taken, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_QUIT, WM_PAINT}));
}

TEST_F(WindowTest, PeekMessage_NoRemoveLeavesTheMessageQueued) {
  HWND window = ShownWindow();
  PostMessageA(window, WM_RBUTTONUP, 0, 0);
  MSG msg{};
  // Looks without taking. The next peek must find the same message, and the one after it nothing.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT{WM_RBUTTONUP});
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PeekMessage_EmptyQueueCallsTheIdleHandlerAndReturnsAtOnce) {
  ShownWindow();
  int idleCalls = 0;
  headless::SetIdleHandler([&] { ++idleCalls; });
  MSG msg{};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(idleCalls, 2);
}

TEST_F(WindowTest, PeekMessage_IdleHandlerCanDriveTheLoopToItsEnd) {
  HWND window = ShownWindow();
  // The handler runs when a peek finds nothing, and stands in for time passing and for the user.
  // The clock moves in steps of 10, so the equality holds for a single call and the close is
  // posted once.
  headless::SetIdleHandler([&] {
    headless::AdvanceTime(10);
    if (GetTickCount() == 50) PostMessageA(window, WM_CLOSE, 0, 0);
  });
  MSG msg{};
  int passes = 0;
  // The bound turns a loop that never gets its WM_QUIT into a failed test instead of a hang.
  for (; passes < 100; ++passes) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) break;
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  // Still 50: one more idle call between the close and the quit would have made it 60.
  EXPECT_EQ(GetTickCount(), DWORD{50});
  EXPECT_LT(passes, 100);
}

// The pause key deactivates the window as a loss of focus does, and only the
// key activates it again; the title says so meanwhile.
TEST_F(WindowTest, PauseKey_KeepsTheWindowInactiveUntilPressedAgainWhateverTheFocusDoes) {
  ShownWindow();  // active already
  using host::EventKind;
  struct Step {
    EventKind event;
    std::vector<WPARAM> activations;  // the WM_ACTIVATE it sends
    const char* title;
  };
  // The steps share one window and each builds on the state left by those before, so their order
  // matters. The window is active only while it has the focus and is not paused.
  const Step steps[] = {
      {EventKind::PauseKey, {WA_INACTIVE}, "Vantorel - paused"},
      {EventKind::Activate, {}, "Vantorel - paused"},  // the focus, regained, does not resume
      {EventKind::Deactivate, {}, "Vantorel - paused"},
      {EventKind::PauseKey, {}, "Vantorel - paused"},  // without the focus the key does nothing
      {EventKind::Activate, {}, "Vantorel - paused"},
      {EventKind::PauseKey, {WA_ACTIVE}, "Vantorel"},
      {EventKind::Deactivate, {WA_INACTIVE}, "Vantorel"},
      {EventKind::PauseKey, {}, "Vantorel"},
      {EventKind::Activate, {WA_ACTIVE}, "Vantorel"},  // never paused: the focus resumes
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(static_cast<int>(&step - steps));
    received.clear();
    // The event only waits at the host; the peeks below turn it into messages.
    headless::QueueHostEvent({step.event});
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Only activations are judged, so other messages a step may bring do not matter.
    std::vector<WPARAM> activations;
    for (const Received& r : received)
      if (r.message == WM_ACTIVATE) activations.push_back(r.wParam);
    EXPECT_EQ(activations, step.activations);
    EXPECT_EQ(headless::WindowTitle(), step.title);
  }
}

TEST_F(WindowTest, HostEvents_BecomeActivationCloseAndMouseMessages) {
  HWND window = ShownWindow();  // active already
  using host::EventKind;
  headless::QueueHostEvent({EventKind::Activate});  // no change: nothing sent
  headless::QueueHostEvent({EventKind::Deactivate});
  headless::QueueHostEvent({EventKind::Activate});
  headless::QueueHostEvent({EventKind::MouseDown, 5, 6, true});
  headless::QueueHostEvent({EventKind::MouseMove, 7, 8});
  headless::QueueHostEvent({EventKind::MouseUp, 7, 8, true});
  headless::QueueHostEvent({EventKind::MouseDown, 9, 10, false});
  headless::QueueHostEvent({EventKind::Close});

  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_CLOSE) break;  // the window would be destroyed
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(msg.message, UINT{WM_CLOSE});
  EXPECT_EQ(msg.hwnd, window);

  // The wParam of a mouse message holds the buttons down after the event: the move still carries
  // MK_LBUTTON from the press before it, and the release carries 0. The last field of the queued
  // button events picks left (true) or right (false).
  const std::vector<Received> expected = {
      {WM_ACTIVATE, WA_INACTIVE, 0, 0},
      {WM_ACTIVATE, WA_ACTIVE, 0, 0},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), 0},
      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 8), 0},
      {WM_LBUTTONUP, 0, MAKELPARAM(7, 8), 0},
      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 10), 0},
  };
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
  // count.
  ASSERT_EQ(received.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(received[i].message, expected[i].message) << i;
    EXPECT_EQ(received[i].wParam, expected[i].wParam) << i;
    if (expected[i].message != WM_ACTIVATE) {
      EXPECT_EQ(received[i].lParam, expected[i].lParam) << i;
    }
  }
}

TEST_F(WindowTest, HostExpose_InvalidatesTheWindowForTheLoop) {
  ShownWindow();
  headless::QueueHostEvent({host::EventKind::Expose});
  MSG msg{};
  // The first peek already returns the paint, so the exposure is turned into an invalid window
  // within that call.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT{WM_PAINT});
}

TEST_F(WindowTest, ReleaseDC_PresentsTheDrawingOnce) {
  HWND window = ShownWindow();
  const int before = headless::PresentCount();
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  SetPixel(dc, 3, 4, RGB(10, 20, 30));
  // Drawing alone shows nothing; the picture reaches the window when the device context is
  // released.
  EXPECT_EQ(headless::PresentCount(), before);
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(headless::PresentCount(), before + 1);
  EXPECT_EQ(headless::WindowPixel(3, 4), RGB(10, 20, 30));
  EXPECT_EQ(ReleaseDC(window, dc), 0);  // released already
  EXPECT_EQ(headless::PresentCount(), before + 1);
}

TEST_F(WindowTest, Handles_OfDestroyedWindowsAreRefused) {
  HWND window = ShownWindow();
  ASSERT_TRUE(DestroyWindow(window));
  // Forgets the WM_DESTROY of the valid call, so the final check covers only the calls on the dead
  // handle.
  received.clear();
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(GetDC(window), nullptr);
  EXPECT_TRUE(received.empty());
}

TEST_F(WindowTest, SystemMetrics_ScreenComesFromTheHostAndFramesMatchCreation) {
  // The screen size follows the host, while the frame and caption sizes below are fixed numbers
  // that CreateGameWindow's sums depend on.
  headless::SetScreenSize(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  // Without a caption the outer size is the client size.
  HWND popup = CreateWindowExA(0, "Vantorel", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(popup, &client));
  EXPECT_EQ(client.right, 64);
  EXPECT_EQ(client.bottom, 48);
}

TEST_F(WindowTest, AsyncKeyState_IsNegativeExactlyWhileTheKeyIsDown) {
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  headless::SetKey(VK_SPACE, true);
  // The key being down is the top bit of a signed 16-bit result, hence the test for a negative
  // value.
  EXPECT_LT(GetAsyncKeyState(VK_SPACE), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  headless::ReleaseAllKeys();
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  // Codes outside the range of virtual keys, below and above it, read as keys that are up.
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
}

}  // namespace
