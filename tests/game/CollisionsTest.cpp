// The touch rules, scoring, the ends of a round and the bombs' departures.
#include <array>

#include "tests/game/GameFixture.h"

namespace {

using gametest::GameTest;

// The values also place sprites in Make and name the pair in failure messages, so reordering the
// kinds moves the test sprites.
enum Kind {
  Missile,
  Blob,
  Walker,
  Rocket,
  BlobBomb,
  WalkerBomb,
  RocketBomb,
  Ship,
  Base,
  SmallBlast,
  LargeBlast
};

// Reads the bitmap variables at the time of the call, so it is of use only after StartGame. A
// value outside the enumeration gives null.
Bitmap* PictureOf(Kind kind) {
  switch (kind) {
    case Missile:
      return shipMissileBitmap;
    case Blob:
      return blobBitmap;
    case Walker:
      return walkerBitmap;
    case Rocket:
      return rocketBitmap;
    case BlobBomb:
      return blobMissileBitmap;
    case WalkerBomb:
      return walkerMissileBitmap;
    case RocketBomb:
      return rocketMissileBitmap;
    case Ship:
      return shipBitmap;
    case Base:
      return baseBitmap;
    case SmallBlast:
      return smallBlastBitmap;
    case LargeBlast:
      return largeBlastBitmap;
  }
  return nullptr;
}

// Every test begins in a running round with an empty sound log. The ship is moved off its usual
// place at 460 and given a speed, so that a test can tell whether a hit put it back and whether
// the speed survived.
class CollisionsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
    StartPlayRound();
    playerShip->MoveTo(100, 625);
    playerShip->SetVelocity(8, 0);
    headless::ClearSounds();
  }

  // The play round's own ship and base; anything else a new sprite owned by
  // the test, each kind at a corner of its own.
  Sprite* Make(Kind kind) {
    if (kind == Ship) return playerShip;
    if (kind == Base) return enemyBase;
    // Aliens are made as AlienSprite with their own bounds and edge rule; the other kinds are
    // plain sprites.
    Sprite* sprite = (kind == Blob || kind == Walker || kind == Rocket)
                         ? new AlienSprite(PictureOf(kind), alienRect, EdgeBounce)
                         : new Sprite(PictureOf(kind), screenRect, EdgeVanish);
    // Missile, kind 0, lands at (40, 300) and LargeBlast, kind 10, at (740, 400). Two sprites of
    // one kind share a corner, which does no harm because the tests call the hook directly.
    sprite->MoveTo(40 + 70 * kind, 300 + 10 * kind);
    // The sprite is not put into the engine's list, so the test has to delete it.
    owned_.emplace_back(sprite);
    return sprite;
  }

  // Lists the sounds in the order they were asked for, including those that were refused because
  // another was playing.
  static std::vector<WORD> SoundIds() {
    std::vector<WORD> ids;
    for (const headless::SoundRequest& request : headless::Sounds()) ids.push_back(request.id);
    return ids;
  }

  // An explosion is a strip of 8 frames played once, standing still. The width check shows that
  // its rectangle was cut down to one frame instead of covering the whole strip.
  static void ExpectExplosion(const Sprite* explosion, Bitmap* picture, const RECT& bounds, int x, int y) {
    EXPECT_EQ(explosion->bitmap, picture);
    EXPECT_EQ(explosion->frameCount, 8);
    EXPECT_TRUE(explosion->playOnce);
    EXPECT_EQ(explosion->frameDelay, 0);
    EXPECT_EQ(explosion->edgeRule, EdgeStop);
    EXPECT_EQ(explosion->bounds, bounds);
    EXPECT_EQ(explosion->velocity, (POINT{0, 0}));
    EXPECT_EQ(explosion->position.left, x);
    EXPECT_EQ(explosion->position.top, y);
    EXPECT_EQ(explosion->position.right - explosion->position.left, picture->width / 8);
  }

  // Keeps the sprites alive to the end of the test, so their dying flags can be read after the
  // touch.
  std::vector<std::unique_ptr<Sprite>> owned_;
};

TEST_F(CollisionsTest, Touch_AppliesTheRuleOfEachPairInEitherOrderWhereItAllows) {
  enum Blast { None, AtFirst, AtSecond };
  struct Case {
    Kind first;
    Kind second;
    int points;
    bool firstDies;
    bool secondDies;
    Blast blast;
    int livesLost;
    int baseHits;
  };
  const Case cases[] = {
      // A missile shoots down an alien.
      {Missile, Blob, 25, true, true, AtSecond, 0, 0},
      {Blob, Missile, 25, true, true, AtFirst, 0, 0},
      {Missile, Walker, 25, true, true, AtSecond, 0, 0},
      {Rocket, Missile, 25, true, true, AtFirst, 0, 0},
      // A missile shoots down a bomb: the explosion comes with its removal.
      {Missile, BlobBomb, 10, true, true, None, 0, 0},
      {WalkerBomb, Missile, 10, true, true, None, 0, 0},
      {Missile, RocketBomb, 10, true, true, None, 0, 0},
      // The base is hit only with the missile first.
      {Missile, Base, 0, true, false, AtSecond, 0, 1},
      {Base, Missile, 0, false, false, None, 0, 0},
      // An alien reaches the ship: the explosion where the ship was.
      {Ship, Blob, 0, false, true, AtFirst, 1, 0},
      {Rocket, Ship, 0, true, false, AtSecond, 1, 0},
      // Everything else passes.
      {BlobBomb, Ship, 0, false, false, None, 0, 0},
      {Ship, RocketBomb, 0, false, false, None, 0, 0},
      {Missile, Missile, 0, false, false, None, 0, 0},
      {Blob, Walker, 0, false, false, None, 0, 0},
      {Missile, Ship, 0, false, false, None, 0, 0},
      {Ship, Base, 0, false, false, None, 0, 0},
      {Base, Blob, 0, false, false, None, 0, 0},
      {LargeBlast, Missile, 0, false, false, None, 0, 0},
      {Missile, SmallBlast, 0, false, false, None, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pair " << c.first << ", " << c.second);
    // The cases share one round, so what a touch may change is set back first. Explosions from
    // earlier cases stay in the engine's list, which is why its size is compared with the size
    // just before the call.
    score = 100;
    livesLeft = 3;
    baseHitPoints = 1000;
    playerShip->MoveTo(100, 625);
    headless::ClearSounds();
    Sprite* first = Make(c.first);
    Sprite* second = Make(c.second);
    // Copied before the call, because a hit ship is moved back to its place while the explosion
    // belongs where it was.
    const RECT firstAt = first->position;
    const RECT secondAt = second->position;
    const std::size_t sprites = engine->sprites.size();

    // The result is FALSE for every pair here, even when a sprite is to go; the sprites leave
    // through their dying flags.
    EXPECT_FALSE(OnSpritesTouch(first, second));

    EXPECT_EQ(score, 100 + c.points);
    EXPECT_EQ(bool(first->dying), c.firstDies);
    EXPECT_EQ(bool(second->dying), c.secondDies);
    EXPECT_EQ(livesLeft, 3 - c.livesLost);
    EXPECT_EQ(baseHitPoints, 1000 - c.baseHits);
    EXPECT_EQ(gameOver, 0);
    // A missile on the base scores nothing but dies itself, so points alone would not show that a
    // rule applied.
    const bool anyRule = c.points != 0 || c.firstDies || c.secondDies;
    EXPECT_EQ(SoundIds(), anyRule ? std::vector<WORD>{SoundHit} : std::vector<WORD>{});
    if (anyRule) {
      EXPECT_EQ(headless::Sounds()[0].flags, static_cast<DWORD>(SND_RESOURCE | SND_ASYNC));
    }
    if (c.blast == None) {
      EXPECT_EQ(engine->sprites.size(), sprites);
    } else {
      ASSERT_EQ(engine->sprites.size(), sprites + 1);
      const RECT& at = c.blast == AtFirst ? firstAt : secondAt;
      ExpectExplosion(engine->sprites.back(), largeBlastBitmap, screenRect, at.left, at.top);
    }
    // The ship goes back to its place keeping its speed, and only when it was hit.
    EXPECT_EQ(playerShip->position.left, c.livesLost ? 460 : 100);
    EXPECT_EQ(playerShip->velocity, (POINT{8, 0}));
    EXPECT_FALSE(playerShip->dying);
    EXPECT_FALSE(enemyBase->dying);
  }
}

TEST_F(CollisionsTest, AlienShotDown_AddsTwentyFiveAndLowersTheSpawnOddsToNoLessThan20) {
  struct Case {
    int before;
    int after;
    int odds;
  };
  // The odds follow the score after the kill: 80 minus a tenth of it, rounded towards zero, and at
  // least 20. So 575 gives 80 - 57 = 23, 625 would give 18 and is held at 20, and -275 gives 80 +
  // 27 = 107.
  const Case cases[] = {{0, 25, 78},    {550, 575, 23},    {575, 600, 20},
                        {600, 625, 20}, {-300, -275, 107}, {-9, 16, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.before);
    score = c.before;
    spawnOdds = 80;
    OnSpritesTouch(Make(Missile), Make(Blob));
    EXPECT_EQ(score, c.after);
    EXPECT_EQ(spawnOdds, c.odds);
  }
  // Only a kill changes the odds.
  spawnOdds = 33;
  // The score is 16 here and 26 after the bomb, so odds worked out anew would be 78, not 33.
  OnSpritesTouch(Make(Missile), Make(RocketBomb));
  OnSpritesTouch(Make(Missile), enemyBase);
  EXPECT_EQ(spawnOdds, 33);
}

TEST_F(CollisionsTest, DyingMissile_StillScoresASecondAlienInTheSamePass) {
  Sprite* missile = Make(Missile);
  OnSpritesTouch(missile, Make(Blob));
  // The missile is already marked dying by the first touch, yet the second alien pays its 25 too,
  // whichever sprite comes first.
  OnSpritesTouch(Make(Walker), missile);
  EXPECT_EQ(score, 50);
}

TEST_F(CollisionsTest, BaseLastHit_DestroysItWithTheBonusAndEndsTheRound) {
  // A higher entry on top shows that the new score is ranked in order, not simply written to the
  // first place.
  highScores[0] = 9000;
  for (int i = 1; i < highScoreCount; ++i) highScores[i] = 0;
  baseHitPoints = 2;
  score = 300;

  OnSpritesTouch(Make(Missile), enemyBase);
  EXPECT_EQ(baseHitPoints, 1);
  EXPECT_FALSE(enemyBase->dying);
  EXPECT_EQ(score, 300);
  EXPECT_EQ(gameOver, 0);

  const std::size_t sprites = engine->sprites.size();
  // Takes the last hit point. The bonus of 5000 is added before the score is ranked, so 300 enters
  // the table as 5300.
  OnSpritesTouch(Make(Missile), enemyBase);

  EXPECT_EQ(baseHitPoints, 0);
  EXPECT_TRUE(enemyBase->dying);
  EXPECT_EQ(score, 5300);
  ASSERT_EQ(engine->sprites.size(), sprites + 1);
  ExpectExplosion(engine->sprites.back(), largeBlastBitmap, screenRect, enemyBase->position.left,
                  enemyBase->position.top);
  EXPECT_EQ(SoundIds(), (std::vector<WORD>{SoundHit, SoundHit, SoundRoundEnd}));
  EXPECT_EQ(headless::Sounds().back().flags, static_cast<DWORD>(SND_RESOURCE | SND_ASYNC));
  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(endDelay, 150);
  EXPECT_EQ((std::vector<int>(highScores, highScores + 5)), (std::vector<int>{9000, 5300, 0, 0, 0}));
}

TEST_F(CollisionsTest, LastShip_EndsTheRoundOnce_ASecondAlienTakesLivesToMinusOne) {
  for (int& entry : highScores) entry = 0;
  // One life left, so this alien brings the count to exactly 0, which is what ends the round.
  livesLeft = 1;
  score = 40;

  OnSpritesTouch(Make(Blob), playerShip);

  EXPECT_EQ(livesLeft, 0);
  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(endDelay, 150);
  EXPECT_EQ(SoundIds(), (std::vector<WORD>{SoundHit, SoundRoundEnd}));
  EXPECT_EQ(highScores[0], 40);

  // A new score and a shortened delay make a repeated ending visible: it would rank 75 and set the
  // delay back to 150.
  score = 75;
  endDelay = 149;
  OnSpritesTouch(playerShip, Make(Walker));

  // The count passes 0 without stopping there; the second hit costs a life and makes its sound,
  // but the ending does not run again.
  EXPECT_EQ(livesLeft, -1);
  EXPECT_EQ(endDelay, 149);
  EXPECT_EQ(SoundIds(), (std::vector<WORD>{SoundHit, SoundRoundEnd, SoundHit}));
  EXPECT_EQ((std::vector<int>(highScores, highScores + 5)), (std::vector<int>{40, 0, 0, 0, 0}));
}

// The game being over already does not hold back the other ending. The base takes 100 to 5100 and
// ranks it, the blob adds 25 without ranking, and the lost ship ranks 5125, so one round leaves
// two entries.
TEST_F(CollisionsTest, BothEndsInOnePass_RunBothEndSequencesWithTheScoreOfEachMoment) {
  for (int& entry : highScores) entry = 0;
  baseHitPoints = 1;
  livesLeft = 1;
  score = 100;

  OnSpritesTouch(Make(Missile), enemyBase);   // 5100 ranked
  OnSpritesTouch(Make(Missile), Make(Blob));  // 5125, not ranked
  OnSpritesTouch(Make(Rocket), playerShip);   // ranked again at 5125

  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(baseHitPoints, 0);
  EXPECT_EQ(livesLeft, 0);
  EXPECT_EQ(CountSounds(SoundRoundEnd), 2);
  EXPECT_EQ((std::vector<int>(highScores, highScores + 5)), (std::vector<int>{5125, 5100, 0, 0, 0}));
}

TEST_F(CollisionsTest, Removal_EveryBombExplodesAndCostsFive_SilentlyOnTheTitleScreen) {
  const Kind kinds[] = {BlobBomb, WalkerBomb, RocketBomb, Missile,   Blob,
                        Walker,   Rocket,     LargeBlast, SmallBlast};
  for (int attract : {0, 1}) {
    for (Kind kind : kinds) {
      SCOPED_TRACE(testing::Message() << (attract ? "attract, kind " : "playing, kind ") << kind);
      attractMode = attract;
      score = 0;
      headless::ClearSounds();
      Sprite* sprite = Make(kind);
      // The small explosion is 17 high, so from 640 it reaches 657 and stays inside its limit of
      // 670 without being moved.
      sprite->MoveTo(300, 640);
      const std::size_t sprites = engine->sprites.size();
      const bool bomb = kind == BlobBomb || kind == WalkerBomb || kind == RocketBomb;

      // Called directly, without a step of the engine, so the list can grow only by the explosion
      // the hook adds.
      OnSpriteRemoved(sprite);

      // The five points are taken in attract mode as well; only the sound is left out there.
      EXPECT_EQ(score, bomb ? -5 : 0);
      ASSERT_EQ(engine->sprites.size(), sprites + (bomb ? 1 : 0));
      if (bomb) {
        ExpectExplosion(engine->sprites.back(), smallBlastBitmap, RECT{0, 0, 1000, 670}, 300, 640);
      }
      if (bomb && !attract) {
        ASSERT_EQ(SoundIds(), std::vector<WORD>{SoundBombLands});
        // SND_NOSTOP makes the landing sound give way to one that is still playing, unlike the hit
        // sound, which is asked for without it.
        EXPECT_EQ(headless::Sounds()[0].flags, static_cast<DWORD>(SND_RESOURCE | SND_NOSTOP | SND_ASYNC));
      } else {
        EXPECT_TRUE(headless::Sounds().empty());
      }
    }
  }
}

TEST_F(CollisionsTest, BombShotDown_IsWorthFiveInAll) {
  enemyBase->MoveTo(0, 5);
  Sprite* bomb = AddSprite(new Sprite(blobMissileBitmap, RECT{0, 0, 1000, 650}, EdgeVanish), 300, 300);
  bomb->SetVelocity(0, 4);
  Sprite* missile = AddSprite(new Sprite(shipMissileBitmap, screenRect, EdgeVanish), 300, 330);
  missile->SetVelocity(0, -20);

  // Being hit and being removed fall in two passes: this one adds 10 and marks both sprites dying,
  // the next removes them and takes 5 for the bomb.
  engine->StepSprites();  // the missile, stepped, finds the bomb
  EXPECT_EQ(score, 10);
  EXPECT_EQ(SoundIds(), std::vector<WORD>{SoundHit});

  // A copy, since the next pass removes the bomb and its pointer must not be used after that.
  const RECT bombAt = bomb->position;
  engine->StepSprites();  // both removed; the bomb explodes where it was

  EXPECT_EQ(score, 5);
  EXPECT_TRUE(SpritesOf(blobMissileBitmap).empty());
  EXPECT_TRUE(SpritesOf(shipMissileBitmap).empty());
  ASSERT_EQ(SpritesOf(smallBlastBitmap).size(), 1u);
  EXPECT_EQ(SpritesOf(smallBlastBitmap)[0]->position.left, bombAt.left);
  // The landing sound yields to the hit that still plays.
  EXPECT_EQ(SoundIds(), (std::vector<WORD>{SoundHit, SoundBombLands}));
  EXPECT_FALSE(headless::Sounds().back().played);
}

TEST_F(CollisionsTest, LowWalkersBomb_CostsFiveAndItsExplosionIsPulledUpTo653) {
  // The walker stays outside the engine's list and is never stepped; only its bomb is handed over.
  AlienSprite walker(walkerBitmap, alienRect, EdgeBounce);
  walker.SetFrameCount(6, FALSE);
  walker.MoveTo(300, 690 - 107);
  engine->InsertSprite(walker.SpawnChild());

  engine->StepSprites();

  EXPECT_EQ(score, -5);
  const std::vector<Sprite*> blasts = SpritesOf(smallBlastBitmap);
  ASSERT_EQ(blasts.size(), 1u);
  // The bomb starts at 300 + 37 = 337 across and 690 down. It is past its limit of 650 and goes at
  // once; the explosion, 17 high and bound to 670, is moved up to 670 - 17 = 653.
  EXPECT_EQ(blasts[0]->position, (RECT{337, 653, 354, 670}));
}

}  // namespace
