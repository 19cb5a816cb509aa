// The window procedure's dispatch of messages to the game's hooks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameEngine.h"
#include "platform/hosts/headless/headless.h"
#include "tests/engine/TestGame.h"

namespace {

using testgame::record;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    testgame::Reset();
    engine = new GameEngine(nullptr, "Messages", "Messages", 1000, 1001, 64, 48);
  }
  void TearDown() override { delete GameEngine::current; }

  GameEngine* engine = nullptr;
  HWND someWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
};

// x and y are the low and high words of lParam, each unsigned.
TEST_F(MessagesTest, MouseMessages_ReachTheirHooksWithPositionFromLParam) {
  struct Case {
    UINT message;
    LPARAM lParam;
    const char* call;  // null: no hook
  };
  const Case cases[] = {
      {WM_MOUSEMOVE, MAKELPARAM(10, 20), "OnMouseMove 10 20"},
      {WM_LBUTTONDOWN, MAKELPARAM(65535, 3), "OnMouseDown 65535 3 1"},
      {WM_LBUTTONUP, MAKELPARAM(1, 65535), "OnMouseUp 1 65535 1"},
      {WM_RBUTTONDOWN, MAKELPARAM(7, 8), "OnMouseDown 7 8 0"},
      {WM_RBUTTONUP, MAKELPARAM(0, 0), "OnMouseUp 0 0 0"},
      {WM_LBUTTONDBLCLK, MAKELPARAM(7, 8), nullptr},  // the class asks for no double clicks
      {WM_RBUTTONDBLCLK, MAKELPARAM(7, 8), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testgame::Reset();
    LRESULT result = WindowProc(someWindow, c.message, MK_LBUTTON, c.lParam);
    if (c.call != nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(record().calls, std::vector<std::string>{c.call});
    } else {
      EXPECT_TRUE(record().calls.empty());
    }
  }
}

// wParam is tested whole: only an all-zero value deactivates.
TEST_F(MessagesTest, Activate_CallsTheHookBeforeChangingAsleep) {
  struct Case {
    WPARAM wParam;
    const char* call;
    BOOL asleepAfter;
  };
  const Case cases[] = {
      {WA_ACTIVE, "OnWindowActivate", FALSE},
      {WA_INACTIVE, "OnWindowDeactivate", TRUE},
      {WA_CLICKACTIVE, "OnWindowActivate", FALSE},
      {WA_INACTIVE, "OnWindowDeactivate", TRUE},
      {MAKEWPARAM(WA_INACTIVE, 1), "OnWindowActivate", FALSE},  // minimized flag in the high word
  };
  BOOL asleepBefore = engine->asleep;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    testgame::Reset();
    EXPECT_EQ(engine->HandleMessage(someWindow, WM_ACTIVATE, c.wParam, 0), 0);
    EXPECT_EQ(record().calls, std::vector<std::string>{c.call});
    EXPECT_EQ(record().asleepInActivationHooks, std::vector<BOOL>{asleepBefore});
    EXPECT_EQ(engine->asleep, c.asleepAfter);
    asleepBefore = engine->asleep;
  }
}

TEST_F(MessagesTest, Create_StoresTheWindowBeforeTheHook) {
  EXPECT_EQ(engine->HandleMessage(someWindow, WM_CREATE, 0, 0), 0);
  EXPECT_EQ(engine->window, someWindow);
  EXPECT_EQ(record().window, someWindow);
  EXPECT_EQ(record().engineWindowAtCreate, someWindow);
}

// The game deletes the engine in OnWindowDestroy; the procedure then hands
// the remaining messages of the teardown to the default procedure.
TEST_F(MessagesTest, Destroy_CallsTheHookThenPostsQuitWithZero) {
  EXPECT_EQ(WindowProc(someWindow, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(record().calls, std::vector<std::string>{"OnWindowDestroy"});
  EXPECT_EQ(GameEngine::current, nullptr);

  MSG quit{};
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(quit.wParam, 0u);

  WindowProc(someWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2));
  EXPECT_EQ(record().calls, std::vector<std::string>{"OnWindowDestroy"});
}

}  // namespace
