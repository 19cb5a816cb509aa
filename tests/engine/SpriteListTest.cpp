// The engine's sprite list: z order, the per-frame pass and its hooks, painting, emptying.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameEngine.h"
#include "graphics/Bitmap.h"
#include "platform/hosts/headless/headless.h"
#include "sprites/Sprite.h"
#include "tests/engine/TestGame.h"
#include "tests/graphics/Fixtures.h"
#include "tests/support/Canvas.h"

namespace {

using testgame::record;

constexpr RECT screen{0, 0, 1000, 700};

// Who was stepped and who was destroyed, in order.
struct Log {
  std::vector<std::string> steps;
  std::vector<std::string> destroyed;
};
// Global because sprites write to it from their destructors, when the test can no longer ask the
// deleted sprite for its name.
Log spriteLog;

// A sprite that moves like any other, then adds the action it was given and
// hands out the child it was given.
class ScriptedSprite : public Sprite {
 public:
  ScriptedSprite(Bitmap* picture, std::string name, int x, int y, int z = 0)
      : Sprite(picture, screen, EdgeStop), name(std::move(name)) {
    zOrder = z;
    MoveTo(x, y);
  }
  ~ScriptedSprite() override { spriteLog.destroyed.push_back(name); }
  SpriteAction Step() override {
    spriteLog.steps.push_back(name);
    // The base step runs first, so the sprite moves and animates as usual; the scripted action is
    // added to whatever the base asks for.
    return Sprite::Step() | action;
  }
  // Gives the child away once: the pointer is null afterwards, so a sprite whose action still
  // holds ActionSpawn returns null in later passes.
  Sprite* SpawnChild() override { return std::exchange(child, nullptr); }

  std::string name;
  SpriteAction action = ActionNone;
  Sprite* child = nullptr;
};

class SpriteListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    testgame::Reset();
    spriteLog = Log{};
    picture.width = 10;
    picture.height = 10;
    largePicture.width = 24;
    largePicture.height = 24;
  }
  void TearDown() override {
    engine.DeleteAllSprites();
    for (ScriptedSprite* s : outside) delete s;
  }

  // A 10 x 10 sprite whose hit box is its whole rectangle; apart from every
  // other unless placed on it.
  ScriptedSprite* Add(const std::string& name, int x, int y, int z = 0) {
    auto* sprite = new ScriptedSprite(&picture, name, x, y, z);
    engine.InsertSprite(sprite);
    return sprite;
  }
  // The test owns the result until it is handed to the engine as a child or by InsertSprite;
  // outside must be cleared then, or TearDown deletes the sprite a second time.
  ScriptedSprite* Loose(const std::string& name, int x, int y, int z = 0) {
    auto* sprite = new ScriptedSprite(&picture, name, x, y, z);
    outside.push_back(sprite);
    return sprite;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (Sprite* s : engine.sprites) names.push_back(static_cast<ScriptedSprite*>(s)->name);
    return names;
  }

  // Members are built in order of declaration, and the bitmaps below ask this one for its
  // instance, so it must stay above them.
  fixtures::ResourceFixture noResources;
  Bitmap picture{nullptr, 1, noResources.Instance()};
  Bitmap largePicture{nullptr, 1, noResources.Instance()};
  GameEngine engine{nullptr, "SpriteList", "SpriteList", 0, 0, 100, 100};
  std::vector<ScriptedSprite*> outside;  // not in the list; the test deletes them
};

// Sprites of equal z order keep the order of insertion: into 0, 0, 10 a new 0 goes to index 2,
// behind both zeros, and -1 goes to index 0.
TEST_F(SpriteListTest, Insert_PlacesAfterEveryMemberOfLowerOrEqualZOrder) {
  struct Case {
    std::vector<int> existing;
    int z;
    std::size_t expectedIndex;
  };
  const Case cases[] = {
      {{0, 0, 10}, 5, 2},  {{0, 0, 10}, 0, 2},  {{0, 0, 10}, -1, 0},
      {{0, 0, 10}, 10, 3}, {{0, 0, 10}, 11, 3}, {{}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z << " into " << c.existing.size());
    engine.DeleteAllSprites();
    for (std::size_t i = 0; i < c.existing.size(); ++i) Add("old", 0, 0, c.existing[i]);
    ScriptedSprite* added = Add("new", 0, 0, c.z);
    ASSERT_EQ(engine.sprites.size(), c.existing.size() + 1);
    EXPECT_EQ(engine.sprites[c.expectedIndex], added);
    EXPECT_TRUE(std::is_sorted(engine.sprites.begin(), engine.sprites.end(),
                               [](Sprite* a, Sprite* b) { return a->zOrder < b->zOrder; }));
  }

  // Null is ignored: the last case began with an empty list and left one sprite, so the size stays
  // 1.
  engine.InsertSprite(nullptr);
  EXPECT_EQ(engine.sprites.size(), 1u);
}

TEST_F(SpriteListTest, Removal_HookSeesAnIntactSpriteAndTheFollowerIsStepped) {
  Add("A", 0, 0);
  ScriptedSprite* b = Add("B", 100, 0);
  Add("C", 105, 0);  // overlaps B: a removed sprite gets no touch test
  b->action = ActionRemove;
  std::vector<std::string> seen;
  // The hook runs while the list still has all three sprites and nothing is destroyed; erasing B
  // then moves C into its index, so a pass that simply advanced would skip C.
  testgame::options().onRemoved = [&](Sprite* sprite) {
    auto* scripted = static_cast<ScriptedSprite*>(sprite);
    seen.push_back(scripted->name);
    EXPECT_TRUE(spriteLog.destroyed.empty());
    EXPECT_EQ(engine.sprites.size(), 3u);
  };

  engine.StepSprites();
  EXPECT_EQ(spriteLog.steps, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(seen, std::vector<std::string>{"B"});
  EXPECT_EQ(spriteLog.destroyed, std::vector<std::string>{"B"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(record().touches.empty());
}

TEST_F(SpriteListTest, SpawnAndRemove_InsertsTheChildFirstAndRemovesOnlyTheParent) {
  ScriptedSprite* parent = Add("A", 0, 0);
  parent->action = ActionSpawn | ActionRemove;
  parent->child = Loose("X", 500, 500);
  // The engine deletes X from now on, so it must leave the test's list.
  outside.clear();
  // X has A's z order, so it stands behind A and the same pass still reaches it after A is
  // removed.
  testgame::options().onRemoved = [&](Sprite*) { EXPECT_EQ(Names(), (std::vector<std::string>{"A", "X"})); };

  engine.StepSprites();
  EXPECT_EQ(spriteLog.steps, (std::vector<std::string>{"A", "X"}));
  ASSERT_EQ(record().removed.size(), 1u);
  EXPECT_EQ(spriteLog.destroyed, std::vector<std::string>{"A"});
  EXPECT_EQ(Names(), std::vector<std::string>{"X"});
}

TEST_F(SpriteListTest, Children_AreSteppedInThePassThatSpawnsThem) {
  ScriptedSprite* a = Add("A", 0, 0);
  Add("B", 100, 0);
  a->action = ActionSpawn;
  a->child = Loose("X", 200, 0);
  outside.clear();
  engine.StepSprites();
  EXPECT_EQ(spriteLog.steps, (std::vector<std::string>{"A", "B", "X"}));

  // A null child is ignored.
  spriteLog.steps.clear();
  // A still asks to spawn, but its child was handed out in the first pass, so SpawnChild returns
  // null and the list stays at three.
  engine.StepSprites();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "X"}));
}

// A sprite of lower z order lands before the current one: it waits for the
// next pass, and the pass goes on with the current sprite's follower.
TEST_F(SpriteListTest, InsertionBeforeTheCurrentSprite_SkipsNothingAndStepsNothingTwice) {
  struct Case {
    const char* name;
    int inserter;  // 0: a child, 1: OnSpriteRemoved, 2: OnSpritesTouch
  };
  for (const Case& c : {Case{"child", 0}, Case{"removal hook", 1}, Case{"touch hook", 2}}) {
    SCOPED_TRACE(c.name);
    engine.DeleteAllSprites();
    spriteLog = Log{};
    testgame::Reset();
    ScriptedSprite* a = Add("A", 0, 0);
    Add("B", 5, 0);  // overlaps A
    Add("C", 300, 0);
    // A z order of -1 puts Z at the front, shifting A and its followers one place back; a pass
    // that kept its old index would step A again.
    ScriptedSprite* early = Loose("Z", 600, 600, -1);
    outside.clear();
    if (c.inserter == 0) {
      a->action = ActionSpawn;
      a->child = early;
    } else if (c.inserter == 1) {
      a->action = ActionRemove;
      testgame::options().onRemoved = [&](Sprite*) { engine.InsertSprite(early); };
    } else {
      // Called for A against B and again for B against A. The first call leaves early null, so the
      // second inserts nothing instead of adding Z twice.
      testgame::options().onTouch = [&](Sprite*, Sprite*) {
        engine.InsertSprite(std::exchange(early, nullptr));
      };
    }
    engine.StepSprites();
    EXPECT_EQ(spriteLog.steps, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(engine.sprites.front()->zOrder, -1);
  }
}

// Storage grows past the 50 reserved while the pass is running.
TEST_F(SpriteListTest, GrowthDuringThePass_StepsEveryChildOnce) {
  // The list is already 60 long and doubles in the pass, so no iterator held across an insertion
  // can be relied on. The grid keeps the sprites apart: parent 37 is at 210, 100 and its child at
  // 210, 500.
  std::vector<ScriptedSprite*> parents;
  for (int i = 0; i < 60; ++i) {
    ScriptedSprite* p = Add("P" + std::to_string(i), (i % 30) * 30, (i / 30) * 100);
    p->action = ActionSpawn;
    p->child = Loose("C" + std::to_string(i), (i % 30) * 30, 400 + (i / 30) * 100);
  }
  outside.clear();
  engine.StepSprites();
  ASSERT_EQ(engine.sprites.size(), 120u);
  ASSERT_EQ(spriteLog.steps.size(), 120u);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(spriteLog.steps[i], "P" + std::to_string(i));
    EXPECT_EQ(spriteLog.steps[60 + i], "C" + std::to_string(i));
  }
}

TEST_F(SpriteListTest, OverlappingPair_IsReportedOnceEachWayWithTheMemberFirst) {
  ScriptedSprite* a = Add("A", 0, 0);
  ScriptedSprite* b = Add("B", 5, 5);
  // A is stepped first and finds B; then B is stepped and finds A. In the record, member is the
  // sprite found in the list and tested the one just stepped.
  engine.StepSprites();
  ASSERT_EQ(record().touches.size(), 2u);
  EXPECT_EQ(record().touches[0].member, b);
  EXPECT_EQ(record().touches[0].tested, a);
  EXPECT_EQ(record().touches[1].member, a);
  EXPECT_EQ(record().touches[1].tested, b);
}

TEST_F(SpriteListTest, ParentAndItsNewChild_TouchInTheSpawningStep) {
  ScriptedSprite* a = Add("A", 50, 50);
  a->action = ActionSpawn;
  a->child = Loose("X", 50, 50);
  // Kept here because SpawnChild clears a->child when it hands the child out.
  Sprite* child = a->child;
  outside.clear();
  engine.StepSprites();
  ASSERT_FALSE(record().touches.empty());
  // The child is inserted before A's touch test, so A already finds it. Later entries are left
  // open, as X is stepped in this pass too.
  EXPECT_EQ(record().touches[0].member, child);
  EXPECT_EQ(record().touches[0].tested, a);
}

// All four sides count as inside.
TEST_F(SpriteListTest, TouchTest_CountsSharedEdgesAsTouching) {
  struct Case {
    const char* name;
    int memberX, memberY;  // the tested sprite is at (100, 100), both 10 x 10
    bool touch;
  };
  // Each box runs from its corner to that corner plus 10, so at 110 the member's left side meets
  // the tested right side and counts, while at 111 it does not.
  const Case cases[] = {
      {"tested right on member left", 110, 100, true},
      {"tested left on member right", 90, 100, true},
      {"tested bottom on member top", 100, 110, true},
      {"tested top on member bottom", 100, 90, true},
      {"corners only", 110, 110, true},
      {"one apart on the right", 111, 100, false},
      {"one apart below", 100, 111, false},
      {"one apart on the left", 89, 100, false},
  };
  // Stays outside the list, so the member is the only candidate and DeleteAllSprites in the loop
  // does not delete it.
  ScriptedSprite* tested = Loose("T", 100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.DeleteAllSprites();
    testgame::Reset();
    ScriptedSprite* member = Add("M", c.memberX, c.memberY);
    EXPECT_EQ(engine.FindTouchingSprite(tested), FALSE);  // the hook answers false
    ASSERT_EQ(record().touches.size(), c.touch ? 1u : 0u);
    if (c.touch) {
      EXPECT_EQ(record().touches[0].member, member);
    }
  }
}

TEST_F(SpriteListTest, TouchTest_ReportsOnlyTheFrontmostMemberAndReturnsTheHooksAnswer) {
  // M1 covers x 95 to 105, M2 105 to 115 and T 100 to 110, so T touches both; M1 is earlier in the
  // list and alone is reported.
  ScriptedSprite* first = Add("M1", 95, 100);
  Add("M2", 105, 100);
  ScriptedSprite* tested = Add("T", 100, 100);
  for (BOOL answer : {FALSE, TRUE}) {
    testgame::Reset();
    testgame::options().touchResult = answer;
    EXPECT_EQ(engine.FindTouchingSprite(tested), answer);
    ASSERT_EQ(record().touches.size(), 1u);
    EXPECT_EQ(record().touches[0].member, first);
    EXPECT_EQ(record().touches[0].tested, tested);
  }
}

// A true answer puts the tested sprite back on its rectangle from before the
// step, hit box recomputed; velocity and frame stay as the step left them.
TEST_F(SpriteListTest, TrueFromTheTouchHook_PutsTheSpriteBack) {
  auto* moving = new ScriptedSprite(&largePicture, "A", 100, 100);
  moving->SetFrameCount(2, FALSE);  // 12 x 24
  engine.InsertSprite(moving);
  Add("B", 113, 100);
  // The step takes A from x 100..112 to 105..117, over B's left side at 113; put back, it ends at
  // 112 and B's own test finds nothing.
  moving->SetVelocity(5, 0);
  const RECT before = moving->position;
  const RECT hitBoxBefore = moving->hitBox;
  testgame::options().touchResult = TRUE;

  engine.StepSprites();
  EXPECT_EQ(moving->position, before);
  EXPECT_EQ(moving->hitBox, hitBoxBefore);
  EXPECT_EQ(moving->velocity.x, 5);
  EXPECT_EQ(moving->frameIndex, 1);
  ASSERT_EQ(record().touches.size(), 1u);  // B, stepped next, no longer reaches A
  EXPECT_EQ(record().touches[0].tested, moving);
}

TEST_F(SpriteListTest, DeleteAll_DeletesFrontFirstWithoutHooksAndKeepsStorage) {
  engine.DeleteAllSprites();
  EXPECT_TRUE(spriteLog.destroyed.empty());

  Add("A", 0, 0);
  Add("B", 0, 0);
  Add("C", 0, 0, -1);
  engine.DeleteAllSprites();
  // C has the lowest z order and so stands at the front although it was added last.
  EXPECT_EQ(spriteLog.destroyed, (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_TRUE(engine.sprites.empty());
  EXPECT_GE(engine.sprites.capacity(), 50u);
  EXPECT_TRUE(record().removed.empty());
  EXPECT_TRUE(record().calls.empty());
}

TEST_F(SpriteListTest, Paint_DrawsFrontToBack) {
  using fixtures::Dib;
  fixtures::ResourceFixture resources;
  const COLORREF colors[3] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)};
  for (int i = 0; i < 3; ++i) {
    Dib dib(4, 4, 24);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) dib.SetRgb(x, y, colors[i]);
    resources.AddBitmap(static_cast<WORD>(2000 + i), dib.Bytes());
  }
  Bitmap red(nullptr, 2000, resources.Instance());
  Bitmap blue(nullptr, 2001, resources.Instance());
  Bitmap green(nullptr, 2002, resources.Instance());
  // The squares cover 0 to 3, 2 to 5 and 1 to 4 on both axes. In list order green is painted
  // first, then red, then blue, so at 3, 3, where all three meet, blue is left.
  engine.InsertSprite(new ScriptedSprite(&red, "red", 0, 0));
  engine.InsertSprite(new ScriptedSprite(&blue, "blue", 2, 2));
  engine.InsertSprite(new ScriptedSprite(&green, "green", 1, 1, -1));

  testsupport::Canvas canvas(8, 8, RGB(0, 0, 0));
  engine.PaintSprites(canvas.dc());
  EXPECT_EQ(canvas.Pixel(1, 1), colors[0]);  // red over the green behind it
  EXPECT_EQ(canvas.Pixel(3, 3), colors[1]);  // the newer blue over red
  EXPECT_EQ(canvas.Pixel(4, 1), colors[2]);  // green where nothing covers it
  EXPECT_EQ(canvas.Pixel(7, 7), RGB(0, 0, 0));
}

}  // namespace
