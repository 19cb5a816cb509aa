// The keys, the frame step and the end-of-round pause.
#include "tests/game/GameFixture.h"

namespace {

using gametest::GameTest;
using gametest::ReferenceRandom;

class FrameStepTest : public GameTest {
 protected:
  // The base goes first: it resets the host and enters the scratch folder that the started game
  // then works in.
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }

  void TearDown() override {
    headless::ReleaseAllKeys();
    GameTest::TearDown();
  }

  // Releases everything first, so exactly the listed keys are down afterwards and an empty list
  // means no keys at all.
  static void HoldKeys(std::initializer_list<int> keys) {
    headless::ReleaseAllKeys();
    for (int key : keys) headless::SetKey(key, true);
  }

  // Ends the round inside a frame's sprite pass: an alien waits on the ship
  // when the last life is at stake.
  void EndRoundByLosingTheLastShip() {
    // With one life left, a single collision ends the round. The blob's frame is 64 by 71, so at
    // (460, 600) it covers 460 to 524 by 600 to 671 and overlaps a ship at its starting place,
    // (460, 625) to (540, 650). Callers must not have moved the ship away.
    livesLeft = 1;
    Sprite* blob = AddSprite(new AlienSprite(blobBitmap, alienRect, EdgeBounce), 460, 600, 7);
    // Standing still keeps the blob on the ship through the sprite pass.
    blob->SetVelocity(0, 0);
    Frame();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(gameOver, 1);
  }
};

TEST_F(FrameStepTest, Steering_ArrowsChangeTheShipsSpeedWithinMinus24And26) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    int startX;
    std::vector<int> expected;  // x velocity after each frame
  };
  // Each frame changes the speed by 4 and then holds it to the limits, which differ by direction.
  // Right from 24 would give 28 and is held at 26; Left from -26 would give -30 and is brought
  // back to -24. Right from -26 simply counts up to -22 and -18, and Left wins when both arrows
  // are down.
  const Case cases[] = {
      {"Left from rest", {VK_LEFT}, 0, {-4, -8, -12, -16, -20, -24, -24}},
      {"Right from rest", {VK_RIGHT}, 0, {4, 8, 12, 16, 20, 24, 26, 26}},
      {"Left and Right act as Left", {VK_LEFT, VK_RIGHT}, 0, {-4, -8, -12}},
      {"no arrow keeps the speed", {}, 12, {12, 12, 12}},
      {"Left after bouncing at 26", {VK_LEFT}, -26, {-24, -24}},
      {"Right from 24 stops at 26", {VK_RIGHT}, 24, {26}},
      {"Right against a bounce", {VK_RIGHT}, -26, {-22, -18}},
  };
  StartPlayRound();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The y speed of 5 is there to show that steering leaves the vertical part alone.
    playerShip->SetVelocity(c.startX, 5);
    HoldKeys(c.keys);
    for (int expected : c.expected) {
      // Only the keyboard is read, so no sprite moves and no bounce can alter the speed between
      // two readings.
      ReadKeyboard();
      EXPECT_EQ(playerShip->velocity, (POINT{expected, 5}));
    }
  }
}

TEST_F(FrameStepTest, ArrowsAndSpace_DoNothingOnTheTitleScreenOrAfterTheRound) {
  for (int attract : {1, 0}) {
    SCOPED_TRACE(attract ? "attract" : "round over");
    StartPlayRound();
    playerShip->SetVelocity(6, 0);
    attractMode = attract;
    // Gives the two states in turn: attract 1 with gameOver 0, then attract 0 with gameOver 1.
    gameOver = 1 - attract;
    // Far enough along that Space would fire at once if it were heeded. The count itself must also
    // stay at 5, so the cooldown does not run outside play.
    fireCooldown = 5;
    const std::uint64_t draws = headless::RandomDraws();
    HoldKeys({VK_LEFT, VK_SPACE});

    for (int frame = 0; frame < 4; ++frame) ReadKeyboard();

    EXPECT_EQ(playerShip->velocity, (POINT{6, 0}));
    EXPECT_TRUE(SpritesOf(shipMissileBitmap).empty());
    EXPECT_EQ(fireCooldown, 5);
    EXPECT_EQ(headless::RandomDraws(), draws);
  }
}

// The cooldown counts up from 0 while Space is held; the third count fires and sets it back to 0,
// hence frames 3, 6 and 9. The ship is 80 wide, so with its left edge at 100 the missile starts at
// 100 + 40 = 140.
TEST_F(FrameStepTest, Space_FiresEveryThirdFrameFromTheShipsMiddle) {
  StartPlayRound();
  playerShip->MoveTo(100, 625);
  HoldKeys({VK_SPACE});
  // A shot while another sound plays is silent but flies all the same.
  PlayGameSound(SoundHit, SND_RESOURCE | SND_ASYNC);
  // Empties the request log only. The hit sound goes on playing, which is what keeps the first
  // shot silent.
  headless::ClearSounds();

  std::vector<int> firedAt;
  for (int frame = 1; frame <= 9; ++frame) {
    const std::uint64_t draws = headless::RandomDraws();
    const std::size_t before = SpritesOf(shipMissileBitmap).size();
    ReadKeyboard();
    if (SpritesOf(shipMissileBitmap).size() > before) {
      firedAt.push_back(frame);
      // The two draws come from the Sprite constructor's provisional corner. Predictions of later
      // draws in the same frame depend on this number.
      EXPECT_EQ(headless::RandomDraws() - draws, 2u);
      EXPECT_EQ(fireCooldown, 0);
    }
  }

  EXPECT_EQ(firedAt, (std::vector<int>{3, 6, 9}));
  for (const Sprite* missile : SpritesOf(shipMissileBitmap)) {
    EXPECT_EQ(missile->position, (RECT{140, 620, 145, 638}));
    EXPECT_EQ(missile->velocity, (POINT{0, -20}));
    EXPECT_EQ(missile->edgeRule, EdgeVanish);
    EXPECT_EQ(missile->bounds, screenRect);
  }
  ASSERT_EQ(headless::Sounds().size(), 3u);
  for (const headless::SoundRequest& request : headless::Sounds()) {
    EXPECT_EQ(request.id, SoundShipFire);
    EXPECT_EQ(request.flags, static_cast<DWORD>(SND_RESOURCE | SND_NOSTOP | SND_ASYNC));
  }
  // SND_NOSTOP makes a shot give way to a sound that is already playing. The request is still
  // logged, so three are counted although this one was not heard.
  EXPECT_FALSE(headless::Sounds()[0].played);
}

TEST_F(FrameStepTest, Missile_RisesTwentyPixelsAFrameAndLeavesWithoutCost) {
  StartPlayRound();
  enemyBase->MoveTo(0, 5);  // out of the missile's way
  enemyBase->SetVelocity(0, 0);
  HoldKeys({VK_SPACE});
  // One count short of firing, so the single keyboard reading below makes the missile.
  fireCooldown = 2;
  ReadKeyboard();
  headless::ReleaseAllKeys();
  Sprite* missile = SpritesOf(shipMissileBitmap).at(0);

  engine->StepSprites();
  EXPECT_EQ(missile->position.top, 600);
  // The missile has 600 pixels left above it and is 18 high. Forty steps of 20 would carry it 800,
  // well past the top edge. The sprite list deletes it on the way, so the missile pointer must not
  // be used after this loop.
  for (int frame = 0; frame < 40; ++frame) engine->StepSprites();

  EXPECT_TRUE(SpritesOf(shipMissileBitmap).empty());
  EXPECT_TRUE(SpritesOf(smallBlastBitmap).empty());
  EXPECT_TRUE(SpritesOf(largeBlastBitmap).empty());
  EXPECT_EQ(score, 0);
}

TEST_F(FrameStepTest, Enter_StartsARoundFromTheTitleOrAfterTheRoundButNotDuringPlay) {
  CopyMusic();
  struct Case {
    const char* mode;
    int attract;
    int over;
    bool starts;
  };
  const Case cases[] = {{"title screen", 1, 0, true}, {"round over", 0, 1, true}, {"playing", 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    StartPlayRound();
    playerShip->MoveTo(200, 625);
    score = 120;
    attractMode = c.attract;
    gameOver = c.over;
    // An arbitrary count that Enter must leave alone, whether or not it starts a round. It is set
    // after StartPlayRound so that only the key press is tested.
    endDelay = 77;
    // StartPlayRound may have sent music commands of its own; the ones expected below must come
    // from Enter.
    headless::ClearMciCommands();
    HoldKeys({VK_RETURN});

    ReadKeyboard();

    EXPECT_EQ(attractMode, 0);
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(endDelay, 77);
    if (c.starts) {
      EXPECT_EQ(score, 0);
      ASSERT_EQ(engine->sprites.size(), 2u);
      EXPECT_EQ(engine->sprites[0], playerShip);
      EXPECT_EQ(playerShip->position.left, 460);
      EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_SEEK, MCI_PLAY}));
    } else {
      EXPECT_EQ(score, 120);
      EXPECT_EQ(playerShip->position.left, 200);
      EXPECT_TRUE(MciMessages().empty());
    }
  }
}

// The first frame starts the round and the later ones find it already being played, so the held
// Enter does nothing more. The same ship and a single open, seek and play show that there was no
// second start. Space begins counting in the frame after the start, so the missile appears on the
// third.
TEST_F(FrameStepTest, Enter_HeldFromTheTitleStartsOneRound_AndTheFirstShotComesThreeFramesLater) {
  CopyMusic();
  HoldKeys({VK_RETURN, VK_SPACE});

  Frame();
  ASSERT_EQ(attractMode, 0);
  Sprite* ship = playerShip;
  std::vector<int> missiles;
  for (int frame = 1; frame <= 4; ++frame) {
    Frame();
    missiles.push_back(static_cast<int>(SpritesOf(shipMissileBitmap).size()));
  }

  EXPECT_EQ(missiles, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(playerShip, ship);
  EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_OPEN, MCI_SEEK, MCI_PLAY}));
}

TEST_F(FrameStepTest, Spawn_OnlyWhilePlayingAndFromTheDrawAfterTheKeyboards) {
  // spawnOdds 1 would bring an alien every frame a draw were made.
  for (int attract : {1, 0}) {
    SCOPED_TRACE(attract ? "attract" : "playing");
    if (attract) {
      attractMode = 1;
      BeginRound();
    } else {
      StartPlayRound();
    }
    // Every number is divisible by 1, so each spawn test that is made succeeds.
    spawnOdds = 1;
    for (int frame = 0; frame < 5; ++frame) Frame();
    const std::size_t aliens =
        SpritesOf(blobBitmap).size() + SpritesOf(walkerBitmap).size() + SpritesOf(rocketBitmap).size();
    // The title screen already shows six aliens, so 6 means none was added. A play round starts
    // with none and gains one in each of the five frames.
    EXPECT_EQ(aliens, attract ? 6u : 5u);
  }

  // The spawn test takes the draw after the missile's two: a seed whose
  // third draw is a multiple of 80 and whose first is not.
  unsigned seed = 1;
  for (;; ++seed) {
    ReferenceRandom reference(seed);
    const int first = reference.Next();
    reference.Skip(1);
    if (first % 80 != 0 && reference.Next() % 80 == 0) break;
  }
  for (bool fire : {true, false}) {
    SCOPED_TRACE(fire ? "with a shot" : "without a shot");
    StartPlayRound();
    spawnOdds = 80;
    fireCooldown = 2;
    HoldKeys(fire ? std::initializer_list<int>{VK_SPACE} : std::initializer_list<int>{});
    // Seeded after the round has been set up, so the first draw belongs to ReadKeyboard, or to the
    // spawn test when no shot is fired.
    crt::srand(seed);
    ReadKeyboard();
    StepGame();
    // A new round holds two sprites. With the shot, the missile and the alien make four; without
    // it, the spawn test meets the seed's first draw, which is no multiple of 80, and nothing is
    // added.
    EXPECT_EQ(engine->sprites.size(), fire ? 4u : 2u);
  }
}

TEST_F(FrameStepTest, StepGame_TheSpawnTestTakesTheFirstDrawOnlyWhilePlaying) {
  // The stars twinkle from the draws that follow the spawn test, so their
  // colours tell whether one draw was taken before them.
  const unsigned seed = gametest::SeedWhoseFirstDraw(80, 1);
  for (int attract : {1, 0}) {
    SCOPED_TRACE(attract ? "attract" : "playing");
    attractMode = attract;
    BeginRound();
    for (COLORREF& color : background->starColors) color = 0x808080;
    crt::srand(seed);
    ReferenceRandom reference(seed);
    if (!attract) reference.Skip(1);
    COLORREF expected[StarryBackground::maxStars];
    for (COLORREF& color : expected) {
      color = 0x808080;
      // One draw decides whether a star changes, and only then does a second give its brightness,
      // so one extra draw beforehand shifts all that follows. The multiplication copies the
      // brightness into all three channels: 200 becomes 0xC8C8C8.
      if (reference.Next() % 50 == 0) color = static_cast<COLORREF>(reference.Next() % 256) * 0x010101;
    }

    StepGame();

    for (int i = 0; i < StarryBackground::maxStars; ++i)
      ASSERT_EQ(background->starColors[i], expected[i]) << i;
  }
}

TEST_F(FrameStepTest, EndOfRound_PausesFor150UnpaintedFramesThenReturnsToTheTitle) {
  CopyMusic();
  StartPlayRound();
  headless::ReleaseAllKeys();
  const int presents = headless::PresentCount();

  EndRoundByLosingTheLastShip();
  EXPECT_EQ(endDelay, 150);
  EXPECT_EQ(headless::PresentCount(), presents + 1);  // the round's last picture is shown

  std::vector<RECT> positions;
  for (const Sprite* sprite : engine->sprites) positions.push_back(sprite->position);
  const COLORREF star = background->starColors[0];
  const std::uint64_t draws = headless::RandomDraws();
  headless::ClearMciCommands();
  // Runs 149 frames, which takes endDelay from 150 down to 1. Sprites, stars, random draws and
  // music must all stand still meanwhile.
  for (int frame = 1; frame < 150; ++frame) Frame();

  EXPECT_EQ(endDelay, 1);
  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(headless::PresentCount(), presents + 1);
  EXPECT_EQ(headless::RandomDraws(), draws);
  EXPECT_EQ(background->starColors[0], star);
  ASSERT_EQ(engine->sprites.size(), positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(engine->sprites[i]->position, positions[i]);
  EXPECT_TRUE(headless::MciCommands().empty());

  Frame();  // the 150th: back to the title, still unpainted

  EXPECT_EQ(attractMode, 1);
  EXPECT_EQ(gameOver, 0);
  EXPECT_EQ(engine->sprites.size(), 6u);
  EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_PAUSE}));
  EXPECT_EQ(headless::Music(), headless::MusicState::Paused);
  EXPECT_EQ(headless::PresentCount(), presents + 1);

  // Painting resumes only with the frame after the return to the title.
  Frame();
  EXPECT_EQ(headless::PresentCount(), presents + 2);
}

TEST_F(FrameStepTest, EndOfRound_EnterSkipsThePauseInTheNextFrame) {
  CopyMusic();
  StartPlayRound();
  headless::ReleaseAllKeys();
  EndRoundByLosingTheLastShip();
  const int presents = headless::PresentCount();
  headless::ClearMciCommands();

  HoldKeys({VK_RETURN});
  // The keyboard is read before the step, so the new round has already begun when StepGame runs,
  // and this same frame is painted instead of being spent on the pause.
  Frame();

  EXPECT_EQ(gameOver, 0);
  EXPECT_EQ(attractMode, 0);
  EXPECT_EQ(livesLeft, 3);
  EXPECT_EQ(playerShip->position, (RECT{460, 625, 540, 650}));
  EXPECT_EQ(headless::PresentCount(), presents + 1);
  EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_SEEK, MCI_PLAY}));
}

}  // namespace
