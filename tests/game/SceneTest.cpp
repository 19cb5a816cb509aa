// The painted scene, read back pixel by pixel.
#include "tests/game/GameFixture.h"

namespace {

using gametest::Canvas;
using gametest::GameTest;

constexpr COLORREF black = 0x000000;

// Counts the pixels that differ inside the area. Its right and bottom edges are excluded, as usual
// for a RECT, so neighbouring areas share no pixel.
int Differences(const Canvas& a, const Canvas& b, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += a.Pixel(x, y) != b.Pixel(x, y);
  return count;
}

int NotBlack(const Canvas& canvas, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += canvas.Pixel(x, y) != black;
  return count;
}

// The scene on a black sky without stars or sprites unless a test adds them.
class SceneTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartGame();
    // StartGame has just created the stars and aliens, so they can be taken away only after it.
    // With no stars or sprites left, a non-black pixel must come from what the test itself sets
    // up.
    background->starCount = 0;
    engine->DeleteAllSprites();
  }

  static void Draw(Canvas& canvas) { DrawScene(canvas.dc()); }
};

TEST_F(SceneTest, Attract_ShowsTheFiveScoresCentredInThePanelsColumn) {
  // The second table mixes five-digit, short and negative numbers, so centring is tried with texts
  // of different widths.
  const int tables[][highScoreCount] = {{0, 0, 0, 0, 0}, {99999, 1250, 300, -5, -9999}};
  for (const auto& table : tables) {
    SCOPED_TRACE(testing::Message() << "best " << table[0]);
    for (int i = 0; i < highScoreCount; ++i) highScores[i] = table[i];
    Canvas scene;
    Draw(scene);

    Canvas expected;
    titlePanelBitmap->Paint(expected.dc(), 182, 60, TRUE, keyColor);
    Canvas panelOnly;
    titlePanelBitmap->Paint(panelOnly.dc(), 182, 60, TRUE, keyColor);
    for (int i = 0; i < highScoreCount; ++i) {
      char text[16];
      wsprintfA(text, "%d", table[i]);
      // Rows are 20 high: the fifth one runs from 360 to 380, which is where the compared column
      // ends.
      expected.Text(text, RECT{315, 280 + 20 * i, 365, 300 + 20 * i}, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    const RECT column{315, 280, 365, 380};
    // Proves that the digits are visible on the panel at all. Without this, the comparison that
    // follows could pass with no text in either picture.
    EXPECT_GT(Differences(expected, panelOnly, column), 0);
    EXPECT_EQ(Differences(scene, expected, column), 0);
  }
}

TEST_F(SceneTest, Attract_DrawsThePanelOverTheSpritesAndNoHud) {
  score = -35;  // bomb landings lower it on the title screen, unseen
  livesLeft = 3;
  // The odd fill colour acts as a marker: where it is still there after the transparent paint, the
  // panel is open and a sprite may show through.
  Canvas panelOnly(0x123456);
  titlePanelBitmap->Paint(panelOnly.dc(), 182, 60, TRUE, keyColor);
  AddSprite(new Sprite(walkerBitmap, alienRect, EdgeBounce), 300, 100, 6);

  Canvas scene;
  Draw(scene);

  int covered = 0;
  int seenThrough = 0;
  // One walker frame is 444 / 6 = 74 wide and 107 high, so from (300, 100) it reaches to (374,
  // 207).
  for (int y = 100; y < 207; ++y) {
    for (int x = 300; x < 374; ++x) {
      if (panelOnly.Pixel(x, y) != 0x123456) {
        ++covered;
        ASSERT_EQ(scene.Pixel(x, y), panelOnly.Pixel(x, y)) << x << ", " << y;
      } else {
        seenThrough += scene.Pixel(x, y) != black;
      }
    }
  }
  // Both counts must be above zero, otherwise the sprite would lie wholly under the panel or
  // wholly beside it and half of the test would check nothing.
  EXPECT_GT(covered, 0);
  EXPECT_GT(seenThrough, 0);
  EXPECT_EQ(NotBlack(scene, RECT{700, 0, 1000, 60}), 0);  // no score, no lives
}

TEST_F(SceneTest, Play_ScoreIsRightAlignedAgainst860WithItsSign) {
  StartPlayRound();
  engine->DeleteAllSprites();
  // Without lives no icons are drawn, so the whole band across the window can be compared with the
  // score text alone.
  livesLeft = 0;
  for (int value : {0, 1234, -275}) {
    SCOPED_TRACE(value);
    score = value;
    Canvas scene;
    Draw(scene);

    char text[16];
    wsprintfA(text, "%d", value);
    Canvas expected;
    expected.Text(text, RECT{760, 0, 860, 30}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    const RECT band{0, 0, 1000, 60};
    EXPECT_GT(NotBlack(expected, band), 0);
    EXPECT_EQ(Differences(scene, expected, band), 0);
  }
}

TEST_F(SceneTest, Play_OneLifeIconPerShipLeftFrom900InStepsOf25) {
  StartPlayRound();
  engine->DeleteAllSprites();
  score = 0;
  for (int lives : {3, 2, 1, 0, -1}) {
    SCOPED_TRACE(testing::Message() << lives << " lives");
    livesLeft = lives;
    Canvas scene;
    Draw(scene);

    Canvas expected;
    expected.Text("0", RECT{760, 0, 860, 30}, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    for (int x : {900, 925, 950}) {
      // The bound is strict: two lives give 950, so icons stand at 900 and 925 but not at 950.
      // With 0 or -1 lives no position passes.
      if (x < 900 + 25 * lives) lifeIconBitmap->Paint(expected.dc(), x, 10, TRUE, keyColor);
    }
    EXPECT_EQ(Differences(scene, expected, RECT{860, 0, 1000, 60}), 0);
  }
}

TEST_F(SceneTest, Play_EndPictureAt370By300DefeatFirst) {
  StartPlayRound();
  engine->DeleteAllSprites();
  struct Case {
    int over;
    int lives;
    int baseHits;
    Bitmap** picture;  // null: none
  };
  // Lives of exactly 0 mean defeat, even when the base is gone as well. With -1 lives the base
  // decides: at 0 hit points it is a victory, at 300 there is no picture. While gameOver is 0
  // nothing is shown, whatever the other two say.
  const Case cases[] = {
      {1, 0, 0, &defeatBitmap}, {1, 0, 500, &defeatBitmap}, {1, 2, 0, &victoryBitmap},
      {0, 0, 0, nullptr},       {1, -1, 300, nullptr},      {1, -1, 0, &victoryBitmap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gameOver " << c.over << ", lives " << c.lives << ", base "
                                    << c.baseHits);
    gameOver = c.over;
    livesLeft = c.lives;
    baseHitPoints = c.baseHits;
    Canvas scene;
    Draw(scene);

    Canvas expected;
    if (c.picture) (*c.picture)->Paint(expected.dc(), 370, 300, TRUE, keyColor);
    // The pictures are 259 by 152 and end at (629, 452), so the area leaves a margin all round in
    // which a displaced picture would show.
    const RECT area{300, 250, 700, 500};
    EXPECT_EQ(Differences(scene, expected, area), 0);
    // This makes sure that an expected picture really leaves pixels, since two empty canvases
    // would also count as equal.
    EXPECT_EQ(NotBlack(scene, area) > 0, c.picture != nullptr);
  }
}

TEST_F(SceneTest, Play_GroundIsOpaqueAt635AndSpritesAreDrawnOverIt) {
  StartPlayRound();  // the ship stands at (460, 625), over the ground's top rows
  engine->DeleteAllSprites();
  livesLeft = 0;
  Canvas groundOnly(0x123456);
  groundBitmap->Paint(groundOnly.dc(), 0, 635, FALSE, keyColor);
  Canvas shipOnly(0x123456);
  shipBitmap->Paint(shipOnly.dc(), 460, 625, TRUE, keyColor);
  AddSprite(new Sprite(shipBitmap, screenRect, EdgeBounce), 460, 625);

  Canvas scene;
  Draw(scene);

  for (int y = 600; y < 700; ++y) {
    for (int x = 400; x < 600; ++x) {
      const COLORREF ship = shipOnly.Pixel(x, y);
      // The layers are resolved from the top down: a ship pixel wins, then the ground from row 635
      // on, then the black sky. The ship covers rows 625 to 649, so it crosses the ground's upper
      // edge.
      const COLORREF expected = ship != 0x123456 ? ship : y >= 635 ? groundOnly.Pixel(x, y) : black;
      ASSERT_EQ(scene.Pixel(x, y), expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(Differences(scene, groundOnly, RECT{0, 635, 400, 700}), 0);
}

TEST_F(SceneTest, Frame_CopiesTheWholeComposedSceneToTheWindow) {
  background->starCount = 200;
  attractMode = 1;
  BeginRound();
  for (int frame = 0; frame < 3; ++frame) Frame();

  Canvas scene;
  // Drawing again gives the same picture only as long as drawing changes no state and a frame
  // changes nothing after it has drawn.
  Draw(scene);  // the state the last frame was drawn from

  int differences = 0;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x) differences += headless::WindowPixel(x, y) != scene.Pixel(x, y);
  EXPECT_EQ(differences, 0);
}

}  // namespace
