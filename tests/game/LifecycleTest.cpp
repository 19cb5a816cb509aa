// Start-up and shut-down of the game window.
#include "tests/game/GameFixture.h"

namespace {

using gametest::ExpectedAlien;
using gametest::GameTest;
using gametest::ReadFile;
using gametest::ReferenceRandom;
using gametest::WriteFile;

using LifecycleTest = GameTest;

// The reference generator gets the same seed as the game and is replayed in step with it, so a
// draw added, dropped or swapped during start-up shifts every later value and shows up here.
TEST_F(LifecycleTest, StartUp_StarsTakeTheFirst400DrawsAfterTheSeedThenSixAliens) {
  // The last tick is 16 below the point where a DWORD wraps, so a seed that was cut short or
  // clamped on its way to the generator would no longer match the reference.
  for (DWORD tick : {1u, 7'654'321u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(testing::Message() << "tick " << tick);
    headless::Reset();
    StartGame(tick);
    ReferenceRandom reference(tick);

    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->starCount, 200);
    EXPECT_EQ(background->width, 1000);
    EXPECT_EQ(background->height, 700);
    EXPECT_EQ(background->twinkleOdds, 50);
    for (int i = 0; i < 200; ++i) {
      // Each star takes x and then y. Separate statements keep that order plain, and two draws for
      // each of 200 stars make the 400 that the count below starts from.
      const int x = reference.Next() % 1000;
      const int y = reference.Next() % 700;
      ASSERT_EQ(background->starPositions[i], (POINT{x, y})) << "star " << i;
    }

    ASSERT_EQ(engine->sprites.size(), 6u);
    int draws = 400;
    for (const Sprite* alien : engine->sprites) {
      // The prediction moves the shared reference on, so the aliens have to be visited in the
      // order they were spawned.
      const ExpectedAlien expected = gametest::PredictAlien(reference);
      EXPECT_EQ(alien->bitmap, gametest::AlienBitmap(expected.kind));
      EXPECT_EQ(alien->position, expected.position);
      EXPECT_EQ(alien->velocity, expected.velocity);
      draws += expected.draws;
    }
    // The total also catches a surplus draw after the last alien, which no position or velocity
    // would reveal.
    EXPECT_EQ(headless::RandomDraws(), static_cast<std::uint64_t>(draws));
    EXPECT_EQ(attractMode, 1);
    EXPECT_EQ(gameOver, 0);
    EXPECT_TRUE(headless::MciCommands().empty());
    StopGame();
  }
}

TEST_F(LifecycleTest, StartUp_LoadsEverySlotFromItsOwnResource) {
  struct Case {
    // The address of the global pointer is kept, not its value, because the table is filled in
    // before StartGame loads the pictures.
    Bitmap** slot;
    int width;
    int height;
  };
  // Rows follow the resource numbers from 2000 for the title panel to 2015 for the victory
  // picture. Apart from the two end pictures no two sizes are alike, so a picture in the wrong
  // slot fails on its size.
  const Case cases[] = {
      {&titlePanelBitmap, 640, 580}, {&groundBitmap, 1000, 67},      {&shipBitmap, 80, 25},
      {&lifeIconBitmap, 25, 9},      {&shipMissileBitmap, 5, 18},    {&blobBitmap, 448, 71},
      {&blobMissileBitmap, 5, 16},   {&walkerBitmap, 444, 107},      {&walkerMissileBitmap, 9, 16},
      {&rocketBitmap, 321, 62},      {&rocketMissileBitmap, 16, 14}, {&smallBlastBitmap, 136, 17},
      {&largeBlastBitmap, 272, 33},  {&defeatBitmap, 259, 152},      {&baseBitmap, 693, 77},
      {&victoryBitmap, 259, 152},
  };
  StartGame();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "resource " << 2000 + i);
    const Bitmap* picture = *cases[i].slot;
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->handle, nullptr);
    EXPECT_EQ(picture->width, cases[i].width);
    EXPECT_EQ(picture->height, cases[i].height);
  }
  // The two end pictures share a size; only the victory has pink shades at
  // the edges of its letters.
  auto pinkShades = [](Bitmap* picture) {
    gametest::Canvas canvas;
    picture->Paint(canvas.dc(), 0, 0, TRUE, keyColor);
    int count = 0;
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) {
        const COLORREF color = canvas.Pixel(x, y);
        // Red and blue are full and green lies strictly between 0 and 255, which leaves out pure
        // magenta (green 0) as well as white (green 255).
        count += GetRValue(color) == 255 && GetBValue(color) == 255 && GetGValue(color) > 0 &&
                 GetGValue(color) < 255;
      }
    }
    return count;
  };
  EXPECT_EQ(pinkShades(defeatBitmap), 0);
  EXPECT_GT(pinkShades(victoryBitmap), 0);
  EXPECT_NE(offscreenDc, nullptr);
  EXPECT_NE(offscreenBitmap, nullptr);
}

TEST_F(LifecycleTest, StartUp_ReadsTheStoredTable) {
  // The text is read as five fields of five characters: 04200, 00300, -0005, 00007 and abcde. The
  // sign takes up one of the five places, and a field that is no number counts as 0.
  WriteFile("HiScores.dat", "0420000300-000500007abcde");
  StartGame();
  EXPECT_EQ((std::vector<int>(highScores, highScores + 5)), (std::vector<int>{4200, 300, -5, 7, 0}));
}

TEST_F(LifecycleTest, ShutDown_ClosesTheMusicFreesEverythingAndSavesWithoutTheRoundUnderWay) {
  CopyMusic();
  WriteFile("HiScores.dat", "0090000800007000060000500");
  StartGame();
  StartPlayRound();
  score = 850;  // better than every entry, but the round never ends

  StopGame();

  EXPECT_EQ(GameEngine::current, nullptr);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(background, nullptr);
  for (const BitmapSlot& entry : bitmapSlots) EXPECT_EQ(*entry.slot, nullptr) << entry.resourceId;
  // Close must be the very last command, so nothing is sent to the music device after it.
  EXPECT_EQ(headless::MciCommands().back().command, static_cast<UINT>(MCI_CLOSE));
  EXPECT_EQ(headless::Music(), headless::MusicState::Closed);
  EXPECT_EQ(ReadFile("HiScores.dat"), "0090000800007000060000500");
}

TEST_F(LifecycleTest, ShutDown_AfterConfigureGameFailed_KeepsTheStoredTable) {
  // WinMain's path when no engine could be made: nothing was created and the
  // table was never read.
  WriteFile("HiScores.dat", "0090000800007000060000500");
  ASSERT_EQ(engine, nullptr);
  // The globals outlive a single test. With zeros in memory, a save made without a prior read
  // would overwrite the file with zeros and the comparison below would fail.
  for (int& entry : highScores) entry = 0;

  OnWindowDestroy();

  EXPECT_EQ(ReadFile("HiScores.dat"), "0090000800007000060000500");
  EXPECT_TRUE(headless::MciCommands().empty());
}

TEST_F(LifecycleTest, Program_RunsFramesUntilClosedAndSavesTheTable) {
  WriteFile("HiScores.dat", "0123400000000000000000000");
  headless::SetTickCount(1000);
  int framesSeen = 0;
  headless::SetIdleHandler([&framesSeen] {
    // Every idle call moves the clock on by one, so a loop that waits for the next frame's time
    // gets there without real waiting.
    headless::AdvanceTime(1);
    if (headless::PresentCount() > framesSeen) framesSeen = headless::PresentCount();
    // The engine is tested first because the handler can run while there is none. A frame
    // presented after the close request would raise the count to 41 and fail the check at the end.
    if (framesSeen == 40 && engine != nullptr) PostMessageA(engine->window, WM_CLOSE, 0, 0);
  });

  const int exitCode = WinMain(ModuleHandle(executableResources), nullptr, nullptr, SW_SHOWNORMAL);

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(framesSeen, 40);
  EXPECT_EQ(ReadFile("HiScores.dat"), "0123400000000000000000000");
}

}  // namespace
