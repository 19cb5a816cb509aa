/*
 * Checks when an alien asks for a bomb and what that bomb is like. Step only reports the wish
 * through ActionSpawn; SpawnChild builds the sprite and hands it to the caller. Random numbers are
 * seeded and their draws counted, so a changed number of draws fails a test even if the bombs look
 * right.
 */
#include "sprites/AlienSprite.h"

#include "tests/game/GameFixture.h"

namespace {

using gametest::GameTest;
using gametest::ReferenceRandom;

class AlienSpriteTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }

  // An alien standing still with its corner at (x, y), not in the list.
  static std::unique_ptr<AlienSprite> MakeAlien(Bitmap* picture, int frames, int x, int y) {
    auto alien = std::make_unique<AlienSprite>(picture, alienRect, EdgeBounce);
    alien->SetFrameCount(frames, FALSE);
    alien->MoveTo(x, y);
    return alien;
  }
};

TEST_F(AlienSpriteTest, SpawnChild_DropsTheBombOfItsKindFromUnderTheFrameMiddle) {
  struct Case {
    const char* kind;
    Bitmap** alien;
    int frames;
    Bitmap** bomb;
    int offset;  // half the alien's frame width
    int speed;
  };
  const Case cases[] = {
      {"blob", &blobBitmap, 7, &blobMissileBitmap, 32, 4},
      {"walker", &walkerBitmap, 6, &walkerMissileBitmap, 37, 3},
      {"rocket", &rocketBitmap, 3, &rocketMissileBitmap, 53, 2},
      {"any other picture", &shipBitmap, 1, &rocketMissileBitmap, 40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto alien = MakeAlien(*c.alien, c.frames, 100, 200);
    const std::uint64_t drawsBefore = headless::RandomDraws();

    std::unique_ptr<Sprite> bomb(alien->SpawnChild());

    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(headless::RandomDraws() - drawsBefore, 2u);
    EXPECT_EQ(bomb->bitmap, *c.bomb);
    EXPECT_EQ(bomb->frameCount, 1);
    EXPECT_EQ(bomb->edgeRule, EdgeVanish);
    EXPECT_EQ(bomb->bounds, (RECT{0, 0, 1000, 650}));
    EXPECT_EQ(bomb->velocity, (POINT{0, c.speed}));
    const int w = (*c.bomb)->width;
    const int h = (*c.bomb)->height;
    const int top = alien->position.bottom;
    // The bomb's left edge, not its middle, lies at the frame's middle: a blob at 100 drops its
    // bomb at 132.
    EXPECT_EQ(bomb->position, (RECT{100 + c.offset, top, 100 + c.offset + w, top + h}));
    // The hit box loses a twelfth of the size on each side, rounded down: a width of 30 would lose
    // 2 left and 2 right.
    EXPECT_EQ(bomb->hitBox,
              (RECT{100 + c.offset + w / 12, top + h / 12, 100 + c.offset + w - w / 12, top + h - h / 12}));
  }
}

TEST_F(AlienSpriteTest, Step_AsksForABombWhenItsOneDrawIsAMultipleOf80) {
  auto alien = MakeAlien(walkerBitmap, 6, 300, 200);
  crt::srand(99);
  // Seeded like the game's generator and advanced once per step, so the two stay level only while
  // Step makes a single draw.
  ReferenceRandom reference(99);
  int bombs = 0;
  for (int step = 0; step < 4000; ++step) {
    const bool expected = reference.Next() % 80 == 0;
    const SpriteAction action = alien->Step();
    ASSERT_EQ((action & ActionSpawn) != 0, expected) << "step " << step;
    ASSERT_EQ(action & ActionRemove, 0);
    bombs += expected;
  }
  EXPECT_EQ(headless::RandomDraws(), 4000u);
  // An even spread would give 4000 / 80 = 50 bombs; the loose bound shows that the spawning branch
  // was really taken.
  EXPECT_GT(bombs, 25);  // about one step in 80
}

TEST_F(AlienSpriteTest, Step_DyingAlienCanDropABombAsItGoes) {
  auto alien = MakeAlien(blobBitmap, 7, 300, 200);
  alien->MarkDying();
  crt::srand(gametest::SeedWhoseFirstDraw(80, 0));

  // Dying does not skip the draw, so both flags can come back from one step.
  EXPECT_EQ(alien->Step(), ActionRemove | ActionSpawn);
  EXPECT_EQ(headless::RandomDraws(), 1u);
}

TEST_F(AlienSpriteTest, LowWalker_BombStartsBelowItsBoundsAndGoesAtItsFirstStep) {
  // The walker is 107 high, so its bottom, and with it the bomb's top, is at 690, below the bomb's
  // limit of 650.
  auto walker = MakeAlien(walkerBitmap, 6, 300, 690 - 107);
  std::unique_ptr<Sprite> bomb(walker->SpawnChild());
  ASSERT_EQ(bomb->position.top, 690);
  const RECT before = bomb->position;

  EXPECT_EQ(bomb->Step(), ActionRemove);
  EXPECT_EQ(bomb->position, before);
}

}  // namespace
