// The engine the game makes, the music on activation, and the ignored inputs.
#include "tests/game/GameFixture.h"

namespace {

using gametest::GameTest;

using ConfigurationTest = GameTest;

// No window is created here. StopGame, which the fixture's teardown calls, allows for that by
// running OnWindowDestroy itself when engine->window is null.
TEST_F(ConfigurationTest, ConfigureGame_MakesTheEngineWithTheGamesSettings) {
  HINSTANCE instance = ModuleHandle(executableResources);
  ASSERT_TRUE(ConfigureGame(instance));

  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine, GameEngine::current);
  EXPECT_EQ(appInstance, instance);
  EXPECT_EQ(engine->instance, instance);
  EXPECT_STREQ(engine->windowClass, "Vantorel");
  EXPECT_STREQ(engine->title, "Vantorel");
  EXPECT_EQ(engine->iconId, 1000);
  EXPECT_EQ(engine->smallIconId, 1001);
  EXPECT_EQ(engine->clientWidth, 1000);
  EXPECT_EQ(engine->clientHeight, 700);
  EXPECT_EQ(engine->frameDelay, 33);
}

TEST_F(ConfigurationTest, Activation_RestartsOrPausesTheMusicOnlyOutsideAttractMode) {
  CopyMusic();
  StartGame();
  struct Case {
    const char* mode;
    int attract;
    int over;
    bool music;
  };
  // Only the attract row expects silence from the music device. A finished round still counts as
  // outside attract mode, so its music pauses and restarts as during play.
  const Case cases[] = {{"attract", 1, 0, false}, {"playing", 0, 0, true}, {"round over", 0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    engine->StartMusic("Music.mid", TRUE);
    // Five seconds pass before the window is deactivated and five more while it sleeps. Untouched
    // music therefore stands at 10000, while music restarted by the activation stands at 0.
    headless::AdvanceTime(5000);
    attractMode = c.attract;
    gameOver = c.over;
    // Drops the commands StartMusic sent, so the lists below hold only what the activation
    // messages caused.
    headless::ClearMciCommands();

    SendMessageA(engine->window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(engine->asleep);
    // Taken before reactivation because the log keeps growing: the later list holds this MCI_PAUSE
    // again, followed by the seek and the play.
    const std::vector<UINT> afterDeactivation = MciMessages();
    headless::AdvanceTime(5000);
    SendMessageA(engine->window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(engine->asleep);

    if (c.music) {
      EXPECT_EQ(afterDeactivation, (std::vector<UINT>{MCI_PAUSE}));
      EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_PAUSE, MCI_SEEK, MCI_PLAY}));
      EXPECT_EQ(headless::MusicPosition(), 0u);  // from the first note, not resumed
    } else {
      EXPECT_TRUE(MciMessages().empty());
      EXPECT_EQ(headless::MusicPosition(), 10000u);  // left playing as it was
    }
  }
}

TEST_F(ConfigurationTest, MouseAndJoystick_ChangeNothing) {
  StartGame();
  StartPlayRound();
  // A speed other than zero makes a stop as visible as a push. No frame is stepped here, so the
  // ship must also keep its place.
  playerShip->SetVelocity(8, 0);
  const RECT shipAt = playerShip->position;
  const std::size_t sprites = engine->sprites.size();
  const std::uint64_t draws = headless::RandomDraws();
  JOYINFO joystick{};
  // Both axes stand at opposite ends of their range and the two lowest button bits are set, so a
  // game that used the stick would have something to react to.
  joystick.wXpos = 0;
  joystick.wYpos = 65535;
  joystick.wButtons = 3;
  headless::SetJoystick(true, joystick);

  SendMessageA(engine->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(500, 650));
  SendMessageA(engine->window, WM_LBUTTONUP, 0, MAKELPARAM(500, 650));
  SendMessageA(engine->window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  SendMessageA(engine->window, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
  SendMessageA(engine->window, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
  engine->ReadJoystick();

  EXPECT_EQ(playerShip->position, shipAt);
  EXPECT_EQ(playerShip->velocity, (POINT{8, 0}));
  EXPECT_EQ(engine->sprites.size(), sprites);
  // An unchanged draw count also rules out a sprite that was made and removed again, since the
  // Sprite constructor draws twice.
  EXPECT_EQ(headless::RandomDraws(), draws);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(attractMode, 0);
  EXPECT_EQ(gameOver, 0);
  EXPECT_TRUE(headless::Sounds().empty());
}

}  // namespace
