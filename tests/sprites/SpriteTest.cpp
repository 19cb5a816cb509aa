/*
 * Steps sprites one tick at a time and checks the position, hit box, velocity, frame and action
 * that result, then paints them on a small canvas and compares pixels. The movement tests need
 * only pictures with a size; the paint tests load a real strip of three frames from a bitmap
 * resource. A sprite is constructed at a random corner, so MoveTo has to place it before any
 * expected position holds. Both fixtures reset the headless platform before each test.
 */
#include "sprites/Sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/Bitmap.h"
#include "platform/hosts/headless/headless.h"
#include "tests/graphics/Fixtures.h"
#include "tests/support/Canvas.h"

namespace {

using fixtures::Dib;
using fixtures::ResourceFixture;
using testsupport::Canvas;

// The edge cases derive their numbers from these bounds: a sprite 20 wide that bounces off the
// right ends at 1000 - 20 = 980.
constexpr RECT screen{0, 0, 1000, 700};

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    // The constructor draws its corner from this generator, so a fixed seed makes it repeatable. A
    // sprite built earlier in a test would use up draws and shift the corner of the next.
    crt::srand(1);
  }

  // A picture of the given size with no pixels: sizes are all a Sprite reads.
  Bitmap& Picture(int width, int height) {
    // The module holds no resources, so the bitmap gets no size from it and both are set by hand.
    // Each bitmap sits behind its own pointer, so references handed out earlier stay valid when
    // the vector grows.
    pictures_.push_back(std::make_unique<Bitmap>(nullptr, 1, empty_.Instance()));
    pictures_.back()->width = width;
    pictures_.back()->height = height;
    return *pictures_.back();
  }

  // A sprite of w x h placed with its corner at (x, y).
  Sprite Make(int w, int h, int x, int y, EdgeRule rule, const RECT& bounds = screen) {
    Sprite sprite(&Picture(w, h), bounds, rule);
    sprite.MoveTo(x, y);
    // The sprite refers to a picture that the fixture owns, so it may be used until the test ends
    // but not longer.
    return sprite;
  }

 private:
  // Declared before the bitmaps so that it is destroyed after them.
  ResourceFixture empty_;
  std::vector<std::unique_ptr<Bitmap>> pictures_;
};

TEST_F(SpriteTest, Construction_TakesTwoDrawsForACornerWithinTheBoundsSize) {
  // With seed 1 the sequence begins 41, 18467. The bounds' corner is not added.
  Bitmap& picture = Picture(30, 20);
  // The bounds are 300 x 300, so the corner is 41 % 300 = 41 and 18467 % 300 = 167, x drawn first.
  // The far corner adds the picture's 30 x 20, and the hit box then gives up 30 / 12 = 2 at the
  // sides and 20 / 12 = 1 at top and bottom.
  RECT bounds{100, 200, 400, 500};
  Sprite sprite(&picture, bounds, EdgeWrap);

  EXPECT_EQ(headless::RandomDraws(), 2u);
  EXPECT_EQ(sprite.position, (RECT{41, 167, 71, 187}));
  EXPECT_EQ(sprite.hitBox, (RECT{43, 168, 69, 186}));
  EXPECT_EQ(sprite.bitmap, &picture);
  EXPECT_EQ(sprite.frameCount, 1);
  EXPECT_EQ(sprite.frameIndex, 0);
  EXPECT_EQ(sprite.frameDelay, 0);
  EXPECT_EQ(sprite.frameCountdown, 0);
  EXPECT_EQ(sprite.velocity.x, 0);
  EXPECT_EQ(sprite.velocity.y, 0);
  EXPECT_EQ(sprite.zOrder, 0);
  EXPECT_EQ(sprite.bounds, bounds);
  EXPECT_EQ(sprite.edgeRule, EdgeWrap);
  EXPECT_FALSE(sprite.hidden);
  EXPECT_FALSE(sprite.dying);
  EXPECT_FALSE(sprite.playOnce);
  EXPECT_EQ(sprite.SpawnChild(), nullptr);
}

TEST_F(SpriteTest, HitBox_IsShrunkByATwelfthOnEachSide) {
  struct Case {
    int w, h, sides, topBottom;
  };
  // The division drops the remainder: 71 / 12 is 5, 11 / 12 is 0 and 12 / 12 is 1. Sizes under 12
  // therefore keep the full extent in that direction.
  const Case cases[] = {{80, 25, 6, 2}, {64, 71, 5, 5}, {74, 107, 6, 8}, {107, 62, 8, 5}, {77, 77, 6, 6},
                        {5, 18, 0, 1},  {16, 14, 1, 1}, {34, 33, 2, 2},  {11, 11, 0, 0},  {12, 12, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Sprite sprite = Make(c.w, c.h, 100, 50, EdgeStop);
    EXPECT_EQ(sprite.hitBox,
              (RECT{100 + c.sides, 50 + c.topBottom, 100 + c.w - c.sides, 50 + c.h - c.topBottom}));
  }
}

TEST_F(SpriteTest, SetFrameCount_NarrowsToOneFrameAndRecomputesHitBox) {
  Sprite sprite = Make(272, 33, 10, 20, EdgeStop);
  sprite.SetFrameDelay(4);
  // One frame is 272 / 8 = 34 wide, so the right edge becomes 10 + 34 = 44. The hit box must
  // follow with an inset of 34 / 12 = 2; the width of the whole strip would give 22. The delay set
  // beforehand survives.
  sprite.SetFrameCount(8, TRUE);
  EXPECT_EQ(sprite.frameCount, 8);
  EXPECT_TRUE(sprite.playOnce);
  EXPECT_EQ(sprite.position, (RECT{10, 20, 44, 53}));
  EXPECT_EQ(sprite.hitBox, (RECT{12, 22, 42, 51}));
  EXPECT_EQ(sprite.frameIndex, 0);
  EXPECT_EQ(sprite.frameDelay, 4);

  // A width that does not divide drops the remainder.
  Sprite uneven = Make(100, 10, 0, 0, EdgeStop);
  uneven.SetFrameCount(3, FALSE);
  EXPECT_EQ(uneven.position.right, 33);
}

// Every position change goes through the virtual ComputeHitBox.
TEST_F(SpriteTest, PositionChanges_UseTheOverriddenHitBoxRule) {
  struct WholeBox : Sprite {
    using Sprite::Sprite;
    void ComputeHitBox() override { hitBox = position; }
  };
  WholeBox sprite(&Picture(24, 24), screen, EdgeStop);
  // A virtual call made during the base constructor runs the base version, since the derived part
  // does not exist yet. The inset of 24 / 12 = 2 makes the two boxes differ, and the override
  // takes effect from the first later change.
  EXPECT_NE(sprite.hitBox, sprite.position);  // the Sprite's own rule while being built

  sprite.MoveTo(100, 100);
  EXPECT_EQ(sprite.hitBox, sprite.position);
  // The rectangle also resizes the sprite, to 48 x 48 instead of the picture's 24 x 24.
  sprite.SetPosition(RECT{1, 2, 49, 50});
  EXPECT_EQ(sprite.hitBox, (RECT{1, 2, 49, 50}));
  sprite.SetVelocity(3, 4);
  sprite.Step();
  EXPECT_EQ(sprite.hitBox, (RECT{4, 6, 52, 54}));
  // The frame width comes from the current position, not from the picture: 48 / 2 = 24, so the
  // right edge is 4 + 24 = 28.
  sprite.SetFrameCount(2, FALSE);
  EXPECT_EQ(sprite.hitBox, (RECT{4, 6, 28, 54}));
}

TEST_F(SpriteTest, Step_AppliesTheEdgeRule) {
  struct Case {
    const char* name;
    // This takes a plain integer, which lets the table pass 7 as a rule that has no name.
    EdgeRule rule;
    RECT bounds;
    int w, h, x, y, vx, vy;
    int expectX, expectY, expectVx, expectVy;
    SpriteAction expectAction;
  };
  const RECT bombBounds{0, 0, 1000, 650};
  // Each row gives the size, corner and velocity before one Step, then the corner, velocity and
  // action after it. Limits are strict: a right edge at -60 + 50 = -10 wraps to 1000, but one at
  // exactly 0 stays. Bounce and stop put the sprite back against the bound and keep the move along
  // the other axis. In the too-wide case the left bound wins over the right. Vanish tests the new
  // place first, so 645 + 6 = 651 past 650 removes the sprite where it stood.
  const Case cases[] = {
      {"wrap: left past the left bound comes in at the right", EdgeWrap, screen, 50, 10, 0, 100, -60, 0, 1000,
       100, -60, 0, ActionNone},
      {"wrap: re-enters with the next move", EdgeWrap, screen, 50, 10, 1000, 100, -60, 0, 940, 100, -60, 0,
       ActionNone},
      {"wrap: right edge exactly on the left bound stays", EdgeWrap, screen, 50, 10, 0, 100, -50, 0, -50, 100,
       -50, 0, ActionNone},
      {"wrap: past the right bound comes in at the left", EdgeWrap, screen, 50, 10, 990, 100, 20, 0, -50, 100,
       20, 0, ActionNone},
      {"wrap: past the top comes in at the bottom", EdgeWrap, screen, 50, 10, 100, 0, 0, -20, 100, 700, 0,
       -20, ActionNone},
      {"wrap: past the bottom comes in at the top", EdgeWrap, screen, 50, 10, 100, 695, 0, 6, 100, -10, 0, 6,
       ActionNone},
      {"bounce: right bound", EdgeBounce, screen, 20, 10, 990, 100, 5, 3, 980, 103, -5, 3, ActionNone},
      {"bounce: left bound", EdgeBounce, screen, 20, 10, 3, 100, -5, 0, 0, 100, 5, 0, ActionNone},
      {"bounce: bottom bound", EdgeBounce, screen, 20, 10, 100, 688, 2, 5, 102, 690, 2, -5, ActionNone},
      {"bounce: top bound", EdgeBounce, screen, 20, 10, 100, 2, 0, -5, 100, 0, 0, 5, ActionNone},
      {"bounce: exactly on the bound is left alone", EdgeBounce, screen, 20, 10, 975, 100, 5, 0, 980, 100, 5,
       0, ActionNone},
      {"stop: left bound stops both components", EdgeStop, screen, 20, 10, 5, 100, -10, 3, 0, 103, 0, 0,
       ActionNone},
      {"stop: bottom bound", EdgeStop, screen, 20, 10, 100, 685, 4, 10, 104, 690, 0, 0, ActionNone},
      {"stop: inside keeps velocity", EdgeStop, screen, 20, 10, 100, 100, 4, 10, 104, 110, 4, 10, ActionNone},
      {"stop: wider than the bounds is held at the left", EdgeStop, RECT{0, 0, 100, 100}, 150, 10, 10, 10, 1,
       0, 0, 10, 0, 0, ActionNone},
      {"unknown rule acts as stop", 7, screen, 20, 10, 5, 100, -10, 3, 0, 103, 0, 0, ActionNone},
      {"vanish: top past the bottom is removed unmoved", EdgeVanish, bombBounds, 16, 14, 100, 645, 0, 6, 100,
       645, 0, 6, ActionRemove},
      {"vanish: top exactly on the bottom stays", EdgeVanish, bombBounds, 16, 14, 100, 644, 0, 6, 100, 650, 0,
       6, ActionNone},
      {"vanish: wholly left is removed", EdgeVanish, bombBounds, 16, 14, -10, 100, -7, 0, -10, 100, -7, 0,
       ActionRemove},
      {"vanish: partly outside stays", EdgeVanish, bombBounds, 16, 14, 990, 100, 5, 0, 995, 100, 5, 0,
       ActionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite sprite = Make(c.w, c.h, c.x, c.y, c.rule, c.bounds);
    sprite.SetVelocity(c.vx, c.vy);
    SpriteAction action = sprite.Step();
    EXPECT_EQ(action, c.expectAction);
    EXPECT_EQ(sprite.position, (RECT{c.expectX, c.expectY, c.expectX + c.w, c.expectY + c.h}));
    EXPECT_EQ(sprite.velocity.x, c.expectVx);
    EXPECT_EQ(sprite.velocity.y, c.expectVy);
    // A second sprite placed directly at the expected corner supplies the hit box, so the table
    // need not list it. This catches a Step that corrects the position at an edge but leaves the
    // box behind.
    Sprite reference = Make(c.w, c.h, c.expectX, c.expectY, c.rule, c.bounds);
    EXPECT_EQ(sprite.hitBox, reference.hitBox);
  }
}

TEST_F(SpriteTest, Step_AnimatesAtThePaceOfTheFrameDelay) {
  struct Case {
    int delay;
    BOOL playOnce;
    std::vector<int> frames;  // frameIndex after each Step
  };
  // The countdown starts at 0, so the first Step advances at once and loads the delay. With 3, the
  // next two Steps only count down and the third advances again, hence 1, 1, 1, 2. Delays 0 and 1
  // both advance on every Step, and -1 never does.
  const Case cases[] = {
      {0, FALSE, {1, 2, 3, 0, 1, 2}},
      {1, FALSE, {1, 2, 3, 0, 1, 2}},
      {3, FALSE, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0}},
      {-1, FALSE, {0, 0, 0, 0, 0, 0}},
      {-1, TRUE, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << (c.playOnce ? ", once" : ""));
    Sprite sprite = Make(40, 10, 100, 100, EdgeStop);
    sprite.SetFrameCount(4, c.playOnce);
    sprite.SetFrameDelay(c.delay);
    std::vector<int> frames;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(sprite.Step(), ActionNone);
      frames.push_back(sprite.frameIndex);
    }
    EXPECT_EQ(frames, c.frames);
    // Looping frames return to 0 without dying, and a play-once sprite with delay -1 never reaches
    // its end.
    EXPECT_FALSE(sprite.dying);
  }
}

TEST_F(SpriteTest, PlayOnce_DiesOnTheEighthStepAndAsksForRemovalOnTheNinth) {
  Sprite sprite = Make(272, 33, 100, 100, EdgeStop);
  sprite.SetFrameCount(8, TRUE);
  sprite.SetVelocity(1, 0);
  for (int step = 1; step <= 7; ++step) {
    EXPECT_EQ(sprite.Step(), ActionNone);
    EXPECT_EQ(sprite.frameIndex, step);
    EXPECT_FALSE(sprite.dying);
  }
  // The eighth Step takes the index to 8, one past the last frame. It marks the sprite dying but
  // still moves it and asks for nothing; only the next Step answers ActionRemove, before any move
  // or animation.
  EXPECT_EQ(sprite.Step(), ActionNone);
  EXPECT_TRUE(sprite.dying);
  EXPECT_EQ(sprite.frameIndex, 8);
  EXPECT_EQ(sprite.position.left, 108);  // still moved

  EXPECT_EQ(sprite.Step(), ActionRemove);
  EXPECT_EQ(sprite.frameIndex, 8);
  EXPECT_EQ(sprite.position.left, 108);
}

TEST_F(SpriteTest, DyingSprite_NeitherAnimatesNorMoves) {
  Sprite sprite = Make(40, 10, 100, 100, EdgeVanish);
  sprite.SetFrameCount(4, FALSE);
  sprite.SetVelocity(5, 5);
  sprite.MarkDying();
  RECT before = sprite.position;
  // Removal is asked for on every Step, not just the first, so a caller that steps the sprite
  // again gets the same answer.
  EXPECT_EQ(sprite.Step(), ActionRemove);
  EXPECT_EQ(sprite.Step(), ActionRemove);
  EXPECT_EQ(sprite.position, before);
  EXPECT_EQ(sprite.frameIndex, 0);
  EXPECT_EQ(sprite.frameCountdown, 0);
}

TEST_F(SpriteTest, SetFrameDelay_LeavesTheCountdownRunning) {
  Sprite sprite = Make(40, 10, 100, 100, EdgeStop);
  sprite.SetFrameCount(4, FALSE);
  sprite.SetFrameDelay(5);
  sprite.Step();  // frame 1, countdown 5
  sprite.SetFrameDelay(1);
  EXPECT_EQ(sprite.frameCountdown, 5);
  // Four Steps take the countdown from 5 to 1 and the fifth reaches 0 and advances. The new delay
  // of 1 counts only from that reload on.
  for (int i = 0; i < 4; ++i) sprite.Step();
  EXPECT_EQ(sprite.frameIndex, 1);
  sprite.Step();
  EXPECT_EQ(sprite.frameIndex, 2);
}

// Paint draws the current frame's slice at the corner, keying out magenta.
class SpritePaintTest : public ::testing::Test {
 protected:
  static constexpr COLORREF frameColors[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  static constexpr COLORREF background = RGB(20, 20, 20);

  void SetUp() override {
    headless::Reset();
    // Three 4 x 2 frames; the top-left pixel of each is magenta.
    Dib dib(12, 2, 24);
    // x / 4 picks the frame's colour. Columns 0, 4 and 8 of the top row get the key colour, so
    // each frame has one pixel that must let the background through.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 12; ++x)
        dib.SetRgb(x, y, x % 4 == 0 && y == 0 ? RGB(255, 0, 255) : frameColors[x / 4]);
    resources_.AddBitmap(2000, dib.Bytes());
    picture_ = std::make_unique<Bitmap>(nullptr, 2000, resources_.Instance());
    // Without a picture nothing would be drawn, and the test that expects an empty canvas would
    // pass for the wrong reason.
    ASSERT_NE(picture_->handle, nullptr);
  }

  // What a 20 x 6 canvas shows with one frame of the sprite at (5, 2), or
  // nothing when frame is -1.
  static COLORREF Expected(int x, int y, int frame, int frameWidth) {
    // Maps a canvas pixel back to its column in the strip. For frame 1 and pixel (6, 3), px is 1
    // and py is 1, so the column is 4 + 1 = 5 and 5 / 4 = 1 selects green.
    int px = x - 5;
    int py = y - 2;
    if (frame < 0 || px < 0 || px >= frameWidth || py < 0 || py >= 2) return background;
    int column = frame * frameWidth + px;
    if (column % 4 == 0 && py == 0) return background;
    return frameColors[column / 4];
  }

  void ExpectCanvas(const Sprite& sprite, int frame, int frameWidth) {
    // A fresh canvas for each call keeps an earlier frame from showing through where this one
    // draws nothing. A failed ASSERT below leaves only this helper, and the calling test goes on.
    Canvas canvas(20, 6, background);
    sprite.Paint(canvas.dc());
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(canvas.Pixel(x, y), Expected(x, y, frame, frameWidth)) << x << "," << y;
  }

  ResourceFixture resources_;
  std::unique_ptr<Bitmap> picture_;
};

TEST_F(SpritePaintTest, Paint_DrawsTheCurrentFrameTransparently) {
  Sprite sprite(picture_.get(), screen, EdgeStop);
  sprite.MoveTo(5, 2);
  sprite.SetFrameCount(3, TRUE);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    // Set directly rather than through Step, which could also move the sprite or mark it dying.
    sprite.frameIndex = frame;
    ExpectCanvas(sprite, frame, 4);
  }
}

TEST_F(SpritePaintTest, Paint_BeyondTheLastFrameOrHiddenDrawsNothing) {
  Sprite sprite(picture_.get(), screen, EdgeStop);
  sprite.MoveTo(5, 2);
  sprite.SetFrameCount(3, TRUE);
  sprite.frameIndex = 3;  // a play-once sprite between its last frame and its removal
  ExpectCanvas(sprite, -1, 4);

  // Frame 1 would draw if shown, so the empty canvas below is due to hidden alone.
  sprite.frameIndex = 1;
  sprite.hidden = TRUE;
  ExpectCanvas(sprite, -1, 4);
}

TEST_F(SpritePaintTest, Paint_OfAStillPictureDrawsItWhole) {
  Sprite sprite(picture_.get(), screen, EdgeStop);
  sprite.MoveTo(5, 2);
  Canvas canvas(20, 6, background);
  sprite.Paint(canvas.dc());
  EXPECT_EQ(canvas.Pixel(5, 2), background);
  EXPECT_EQ(canvas.Pixel(6, 2), frameColors[0]);
  // With no frame count set, all 12 columns are drawn, from canvas column 5 to 16. This is the
  // strip's last column, in the third colour, and 17 lies just outside.
  EXPECT_EQ(canvas.Pixel(16, 3), frameColors[2]);
  EXPECT_EQ(canvas.Pixel(17, 3), background);
}

}  // namespace
