// The entry point and the frame loop, driven on the headless host.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameEngine.h"
#include "platform/hosts/headless/headless.h"
#include "tests/engine/TestGame.h"

namespace {

using testgame::record;
using testgame::RunWinMain;

constexpr int showNoActivate = 4;  // SW_SHOWNOACTIVATE: shown without being activated

class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    testgame::Reset();
  }
  void TearDown() override {
    // An engine whose window could not be made is never deleted by the game.
    delete GameEngine::current;
  }
};

TEST_F(WinMainTest, Run_CallsHooksInLifecycleOrderAndExitsWithZero) {
  COLORREF shown = 0;
  int exitCode = RunWinMain([&](int pass) {
    if (pass == 1) shown = headless::WindowPixel(0, 0);
    return pass < 1;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(record().calls,
            (std::vector<std::string>{"ConfigureGame", "OnWindowCreate", "OnWindowActivate", "DrawScene",
                                      "ReadKeyboard", "OnJoystick 0", "StepGame", "OnWindowDestroy"}));
  EXPECT_EQ(shown, RGB(0, 0, 255));  // UpdateWindow's paint reached the window
  EXPECT_EQ(GameEngine::current, nullptr);
}

TEST_F(WinMainTest, Failures_GiveTheirExitCodesAndCallNoFurtherHook) {
  struct Case {
    const char* name;
    void (*arrange)();
    int exitCode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"game not configured",
       [] { testgame::options().configureResult = FALSE; },
       1,
       {"ConfigureGame", "OnWindowDestroy"}},
      {"window not created", [] { headless::FailNextWindow(); }, 2, {"ConfigureGame"}},
      {"class not registered",
       [] {
         WNDCLASSEXA taken{};
         taken.cbSize = sizeof(taken);
         taken.lpfnWndProc = DefWindowProcA;
         taken.lpszClassName = "VantorelTest";
         ASSERT_NE(RegisterClassExA(&taken), 0);
       },
       2,
       {"ConfigureGame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    testgame::Reset();
    c.arrange();
    EXPECT_EQ(RunWinMain([](int) { return false; }), c.exitCode);
    EXPECT_EQ(record().calls, c.calls);
    delete GameEngine::current;
  }
}

// Passes at these tick offsets from the start; a frame needs the tick to be
// past the due time, equal is not enough, and a late frame is not made up.
// The same cadence holds wherever the clock starts: across the sign bit, across
// the wrap, and from a start beyond the sign bit, where the first frame must
// not wait for a due time of 0.
TEST_F(WinMainTest, FrameLoop_KeepsItsCadenceAtAnyTickCount) {
  const DWORD starts[] = {1000, 0, 0x80000005u, 0x7FFFFFF0u, 0xFFFFFFF0u};
  const std::vector<DWORD> passOffsets = {0, 33, 34, 50, 67, 68, 69, 500, 501, 533, 534};
  const std::vector<DWORD> frameOffsets = {0, 34, 68, 500, 534};  // 500: one frame after a stall, not a burst

  for (DWORD start : starts) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    headless::Reset();
    testgame::Reset();
    headless::SetTickCount(start);
    int exitCode = RunWinMain([&](int pass) {
      if (pass >= static_cast<int>(passOffsets.size())) return false;
      headless::SetTickCount(start + passOffsets[pass]);
      return true;
    });
    EXPECT_EQ(exitCode, 0);
    std::vector<DWORD> expected;
    for (DWORD offset : frameOffsets) expected.push_back(start + offset);
    EXPECT_EQ(record().frameTicks, expected);
  }
}

TEST_F(WinMainTest, FrameLoop_ReadsTheFrameDelayAfreshForEachFrame) {
  testgame::options().frameDelay = 100;
  RunWinMain([](int pass) {
    if (pass == 30) return false;
    if (pass == 1) GameEngine::current->frameDelay = 10;
    headless::SetTickCount(static_cast<DWORD>(pass) * 5);
    return true;
  });
  // Due at 100 after the first frame; from then on every 10 (a frame at 105, then 120, 135, ...).
  EXPECT_EQ(record().frameTicks, (std::vector<DWORD>{0, 105, 120, 135}));
}

TEST_F(WinMainTest, Asleep_NoFrameRunsButMessagesAndPaintingGoOn) {
  int exitCode = RunWinMain([](int pass) {
    HWND window = record().window;
    switch (pass) {
      case 0:
        headless::SetTickCount(1000);  // frame
        break;
      case 1:
        headless::SetTickCount(1010);
        PostMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
      case 2:
        headless::SetTickCount(1100);
        testgame::options().sceneColor = RGB(255, 0, 0);
        InvalidateRect(window, nullptr, FALSE);
        break;
      case 3:
        headless::SetTickCount(1200);
        EXPECT_EQ(headless::WindowPixel(5, 5), RGB(255, 0, 0));
        // Activated while minimized: WA_INACTIVE in the low word, the minimized flag above it.
        PostMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        break;
      case 4:
        headless::SetTickCount(1201);  // frame
        break;
      default:
        return false;
    }
    return true;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(record().frameTicks, (std::vector<DWORD>{1000, 1201}));
  EXPECT_EQ(testgame::Count("ReadKeyboard"), 2);
  EXPECT_EQ(testgame::Count("OnJoystick 0"), 2);
  EXPECT_EQ(testgame::Count("DrawScene"), 2);
  EXPECT_EQ(testgame::Count("OnWindowDeactivate"), 1);
  EXPECT_EQ(testgame::Count("OnWindowActivate"), 2);
}

TEST_F(WinMainTest, BeforeTheFirstActivation_NoFrameRuns) {
  RunWinMain(
      [](int pass) {
        if (pass == 12) return false;
        headless::SetTickCount(static_cast<DWORD>(pass) * 100);
        if (pass == 10) PostMessageA(record().window, WM_ACTIVATE, WA_ACTIVE, 0);
        return true;
      },
      showNoActivate);
  EXPECT_EQ(record().frameTicks, (std::vector<DWORD>{1100}));
  EXPECT_EQ(testgame::Count("DrawScene"), 1);  // UpdateWindow still painted
}

TEST_F(WinMainTest, Window_IsCentredWithItsClientSizeAndTitle) {
  struct Case {
    int extraWidth;  // screen size minus the window's outer size
    int extraHeight;
    int left;
    int top;
  };
  const Case cases[] = {{100, 60, 50, 30}, {5, 7, 2, 3}, {0, 0, 0, 0}, {-5, -7, -2, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extraWidth << " x " << c.extraHeight);
    headless::Reset();
    testgame::Reset();
    testgame::options().title = "Centred";
    int outerWidth = 64 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int outerHeight = 48 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    headless::SetScreenSize(outerWidth + c.extraWidth, outerHeight + c.extraHeight);
    RunWinMain([&](int) {
      EXPECT_EQ(headless::WindowX(), c.left);
      EXPECT_EQ(headless::WindowY(), c.top);
      EXPECT_EQ(headless::WindowWidth(), 64);
      EXPECT_EQ(headless::WindowHeight(), 48);
      EXPECT_EQ(headless::WindowTitle(), "Centred");
      return false;
    });
  }
}

}  // namespace
