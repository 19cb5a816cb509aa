// The table of alien kinds: what a new row must get right for the game to
// tell its aliens and bombs apart and animate them.
#include "game/AlienKinds.h"

#include <set>

#include "tests/game/GameFixture.h"

namespace {

using gametest::GameTest;

// The kinds point at the game's bitmap variables, so StartGame has to run before a test reads
// through them.
class AlienKindsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
  }
};

TEST_F(AlienKindsTest, EveryKind_HasItsOwnLoadedPicturesInWholeFrames) {
  std::set<const Bitmap*> pictures;
  for (const AlienKind& kind : alienKinds) {
    // Asserted rather than expected, because the width is read through the pointer below.
    ASSERT_NE(*kind.picture, nullptr);
    ASSERT_NE(*kind.bombPicture, nullptr);
    EXPECT_TRUE(pictures.insert(*kind.picture).second) << "two kinds share a picture";
    EXPECT_GE(kind.frameCount, 1);
    // An animated picture holds its frames side by side, so a remainder would leave the frames cut
    // unevenly: 100 wide with 7 frames leaves 2 pixels over.
    EXPECT_EQ((*kind.picture)->width % kind.frameCount, 0) << (*kind.picture)->width << " wide";
    EXPECT_GT(kind.bombSpeed, 0);
  }
}

TEST_F(AlienKindsTest, Pictures_TellAliensAndBombsApart) {
  struct Case {
    const char* name;
    Bitmap** picture;
    bool alien;
    bool bomb;
  };
  // The last four rows are neither alien nor bomb; the ship's missile in particular must not pass
  // for a bomb.
  const Case cases[] = {
      {"blob", &blobBitmap, true, false},
      {"walker", &walkerBitmap, true, false},
      {"rocket", &rocketBitmap, true, false},
      {"blob's bomb", &blobMissileBitmap, false, true},
      {"walker's bomb", &walkerMissileBitmap, false, true},
      {"rocket's bomb", &rocketMissileBitmap, false, true},
      {"ship", &shipBitmap, false, false},
      {"missile", &shipMissileBitmap, false, false},
      {"base", &baseBitmap, false, false},
      {"explosion", &largeBlastBitmap, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite sprite(*c.picture, screenRect, EdgeStop);
    EXPECT_EQ(IsAlien(&sprite), c.alien);
    // The lookup by picture must agree with IsAlien and give null for anything that is no alien,
    // bombs included.
    EXPECT_EQ(AlienKindOf(*c.picture) != nullptr, c.alien);
    EXPECT_EQ(IsBomb(&sprite), c.bomb);
  }
}

}  // namespace
