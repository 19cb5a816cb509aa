/*
 * Checks what a new alien is made of and what state a new round begins with, both on the title
 * screen and in play. A whole game is started before each test, because spawning needs the engine
 * and the loaded pictures. Start-up uses up random numbers itself, so tests that depend on the
 * sequence seed it again right before the call they examine. Exact results come from a reference
 * generator that replays the same seed, while one test looks only at the permitted ranges.
 */
#include "game/Rounds.h"

#include "tests/game/GameFixture.h"

namespace {

using gametest::ExpectedAlien;
using gametest::GameTest;
using gametest::ReferenceRandom;

class RoundsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }

  // The tables are indexed by kind, so kind 1 means 6 frames, a delay of 2 and bouncing at the
  // edges. A failed ASSERT leaves only this helper and the calling test goes on.
  static void ExpectAlien(const Sprite* sprite, const ExpectedAlien& expected) {
    static constexpr int frames[] = {7, 6, 3};
    static constexpr int frameDelays[] = {0, 2, 0};
    static constexpr EdgeRule rules[] = {EdgeBounce, EdgeBounce, EdgeWrap};
    // A null pointer fails here too, before the lines below would dereference it.
    ASSERT_NE(dynamic_cast<const AlienSprite*>(sprite), nullptr);
    EXPECT_EQ(sprite->bitmap, gametest::AlienBitmap(expected.kind));
    EXPECT_EQ(sprite->position, expected.position);
    EXPECT_EQ(sprite->velocity, expected.velocity);
    EXPECT_EQ(sprite->frameCount, frames[expected.kind]);
    EXPECT_EQ(sprite->frameDelay, frameDelays[expected.kind]);
    EXPECT_FALSE(sprite->playOnce);
    EXPECT_EQ(sprite->edgeRule, rules[expected.kind]);
    EXPECT_EQ(sprite->bounds, alienRect);
  }
};

TEST_F(RoundsTest, SpawnAlien_DrawsKindPlaceAndVelocityInTheirOrder) {
  // Many seeds per kind, so a swapped pair of draws cannot pass by chance.
  for (int kind = 0; kind < 3; ++kind) {
    int tried = 0;
    // The loop runs until 20 seeds of the wanted kind have been tried, however many others have to
    // be passed over.
    for (unsigned seed = 1; tried < 20; ++seed) {
      // A throwaway generator looks at the first draw, which picks the kind. The reference made
      // further down therefore still begins at that first draw.
      if (ReferenceRandom(seed).Next() % 3 != kind) continue;
      ++tried;
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", seed " << seed);
      engine->DeleteAllSprites();
      crt::srand(seed);
      ReferenceRandom reference(seed);
      const ExpectedAlien expected = gametest::PredictAlien(reference);

      SpawnAlien();

      ASSERT_EQ(engine->sprites.size(), 1u);
      ExpectAlien(engine->sprites[0], expected);
      // The count covers this one alien, so it also fails when a draw is made whose value is never
      // used.
      EXPECT_EQ(headless::RandomDraws(), static_cast<std::uint64_t>(expected.draws));
    }
  }
}

TEST_F(RoundsTest, SpawnAlien_StartsWithinEachKindsRanges) {
  // One seed for all 600 aliens keeps the run repeatable while the values still vary from one
  // alien to the next.
  crt::srand(4242);
  for (int i = 0; i < 600; ++i) {
    engine->DeleteAllSprites();
    SpawnAlien();
    const Sprite* alien = engine->sprites.at(0);
    const RECT& at = alien->position;
    const POINT& v = alien->velocity;
    if (alien->bitmap == blobBitmap) {
      EXPECT_TRUE(at.left == 0 || at.left == 600) << at;
      EXPECT_TRUE(at.top >= 0 && at.top < 300) << at;
      EXPECT_TRUE(v.x >= -2 && v.x <= 4 && v.y >= -2 && v.y <= 4) << v;
    } else if (alien->bitmap == walkerBitmap) {
      EXPECT_TRUE(at.left >= 0 && at.left < 600 && at.top >= 0 && at.top < 300) << at;
      EXPECT_TRUE(v.x >= -2 && v.x <= 2 && v.y >= 3 && v.y <= 7) << v;
    } else {
      EXPECT_EQ(at.top, 500);
      EXPECT_TRUE(at.left >= 0 && at.left < 600) << at;
      EXPECT_TRUE(v.x >= 3 && v.x <= 9 && v.y == -3) << v;
    }
  }
}

TEST_F(RoundsTest, BeginRound_ResetsTheCountersWhateverTheyWere) {
  for (int attract : {1, 0}) {
    SCOPED_TRACE(attract ? "attract" : "play");
    attractMode = attract;
    // Each counter gets a value that differs from its starting value, so one that is not reset
    // stands out. The end delay, the mode and the score table must come through unchanged.
    fireCooldown = 7;
    score = -45;
    baseHitPoints = 3;
    livesLeft = -1;
    spawnOdds = 20;
    gameOver = 1;
    endDelay = 42;
    highScores[0] = 900;

    BeginRound();

    EXPECT_EQ(fireCooldown, 0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(baseHitPoints, 1000);
    EXPECT_EQ(livesLeft, 3);
    EXPECT_EQ(spawnOdds, 80);
    EXPECT_EQ(gameOver, 0);
    EXPECT_EQ(endDelay, 42);
    EXPECT_EQ(attractMode, attract);
    EXPECT_EQ(highScores[0], 900);
  }
}

TEST_F(RoundsTest, BeginRound_AttractMode_SixAliensFromItsDrawsAndNoMusic) {
  for (unsigned seed : {1u, 77u, 31337u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    StartPlayRound();  // leaves a ship, a base and a missile behind
    engine->InsertSprite(new Sprite(shipMissileBitmap, screenRect, EdgeVanish));
    // Starting the play round may have sent music commands. Clearing them makes the empty log
    // below speak for the attract round alone.
    headless::ClearMciCommands();
    crt::srand(seed);
    ReferenceRandom reference(seed);
    attractMode = 1;

    BeginRound();

    ASSERT_EQ(engine->sprites.size(), 6u);
    int draws = 0;
    for (const Sprite* alien : engine->sprites) {
      const ExpectedAlien expected = gametest::PredictAlien(reference);
      ExpectAlien(alien, expected);
      draws += expected.draws;
    }
    EXPECT_EQ(headless::RandomDraws(), static_cast<std::uint64_t>(draws));
    // Six aliens at 5 to 7 draws each give 30 to 42.
    EXPECT_GE(draws, 30);
    EXPECT_LE(draws, 42);
    EXPECT_TRUE(headless::MciCommands().empty());
  }
}

TEST_F(RoundsTest, BeginRound_PlayRound_ShipThenBaseWithFourDrawsAndMusicFromTheStart) {
  CopyMusic();
  crt::srand(5);
  attractMode = 0;

  BeginRound();

  // The count matters even though both sprites end up at fixed places, since later spawns go on
  // from wherever the sequence stands.
  EXPECT_EQ(headless::RandomDraws(), 4u);
  ASSERT_EQ(engine->sprites.size(), 2u);
  Sprite* ship = engine->sprites[0];
  Sprite* base = engine->sprites[1];
  EXPECT_EQ(ship, playerShip);
  EXPECT_EQ(base, enemyBase);

  EXPECT_EQ(ship->bitmap, shipBitmap);
  // The ship picture is 80 by 25, hence 460 + 80 = 540 and 625 + 25 = 650.
  EXPECT_EQ(ship->position, (RECT{460, 625, 540, 650}));
  EXPECT_EQ(ship->velocity, (POINT{0, 0}));
  EXPECT_EQ(ship->frameCount, 1);
  EXPECT_EQ(ship->edgeRule, EdgeBounce);
  EXPECT_EQ(ship->bounds, screenRect);

  EXPECT_EQ(base->bitmap, baseBitmap);
  // The base picture holds 9 frames in 693 pixels, so one frame is 77 wide: 460 + 77 = 537 and 5 +
  // 77 = 82.
  EXPECT_EQ(base->position, (RECT{460, 5, 537, 82}));
  EXPECT_EQ(base->velocity, (POINT{3, 0}));
  EXPECT_EQ(base->frameCount, 9);
  EXPECT_FALSE(base->playOnce);
  EXPECT_EQ(base->edgeRule, EdgeBounce);
  EXPECT_EQ(base->bounds, screenRect);

  // The seek has to come between open and play, or a round could begin in the middle of the tune.
  EXPECT_EQ(MciMessages(), (std::vector<UINT>{MCI_OPEN, MCI_SEEK, MCI_PLAY}));
  EXPECT_EQ(headless::MciCommands().at(0).element, "Music.mid");
  EXPECT_EQ(headless::MciCommands().at(1).flags, static_cast<DWORD>(MCI_SEEK_TO_START));
  EXPECT_EQ(headless::Music(), headless::MusicState::Playing);
}

}  // namespace
