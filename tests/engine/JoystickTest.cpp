// The joystick mask handed to OnJoystick.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameEngine.h"
#include "platform/hosts/headless/headless.h"
#include "tests/engine/TestGame.h"

namespace {

using testgame::record;

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    testgame::Reset();
  }
  GameEngine engine{nullptr, "Joystick", "Joystick", 0, 0, 10, 10};
};

// Each axis is compared with its own pair of thresholds, and the lower side wins: with left 300
// and right 100, x = 200 passes both but sets only JoyLeft. A threshold of 0x10064 counts as its
// low word, 100, so x = 99 is left of it.
TEST_F(JoystickTest, Mask_SetsDirectionsStrictlyPastTheThresholdsAndButtons) {
  struct Case {
    const char* name;
    RECT trip;  // left, top, right, bottom
    UINT x, y, buttons;
    int mask;
  };
  const RECT trip{100, 100, 200, 200};
  const Case cases[] = {
      {"centred", trip, 150, 150, 0, 0},
      {"equal to every threshold", trip, 100, 200, 0, 0},
      {"equal to the others", trip, 200, 100, 0, 0},
      {"left", trip, 99, 150, 0, JoyLeft},
      {"right", trip, 201, 150, 0, JoyRight},
      {"up", trip, 150, 99, 0, JoyUp},
      {"down", trip, 150, 201, 0, JoyDown},
      {"below left and above right: only left", RECT{300, 300, 100, 100}, 200, 200, 0, JoyLeft | JoyUp},
      {"button 1", trip, 150, 150, JOY_BUTTON1, JoyFire1},
      {"both buttons", trip, 150, 150, JOY_BUTTON1 | JOY_BUTTON2, 0x30},
      {"both buttons, up and left", trip, 0, 0, JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON3, 0x35},
      {"thresholds taken as 16 bits", RECT{0x10064, 0x10064, 0x100C8, 0x100C8}, 99, 150, 0, JoyLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testgame::Reset();
    engine.joystickTrip = c.trip;
    headless::SetJoystick(true, JOYINFO{c.x, c.y, 0, c.buttons});
    engine.ReadJoystick();
    // Comparing the whole vector also requires exactly one hook call per read.
    EXPECT_EQ(record().joystickMasks, std::vector<int>{c.mask});
  }
}

TEST_F(JoystickTest, NoJoystick_StillCallsTheHookWithZero) {
  // A position of 0, 0 would lie past the left and top thresholds, so a zero mask shows that no
  // position is used without a stick.
  engine.joystickTrip = RECT{100, 100, 200, 200};
  headless::SetJoystick(false);
  engine.ReadJoystick();
  engine.ReadJoystick();
  EXPECT_EQ(record().joystickMasks, (std::vector<int>{0, 0}));
}

TEST_F(JoystickTest, OtherJoystickId_IsNotPolled) {
  // A missing stick still produces a call with zero, but with this id the hook is not called at
  // all, though a stick is connected and its button is down.
  engine.joystickId = JOYSTICKID2;
  headless::SetJoystick(true, JOYINFO{0, 0, 0, JOY_BUTTON1});
  engine.ReadJoystick();
  EXPECT_TRUE(record().calls.empty());
}

}  // namespace
