#include "graphics/StarryBackground.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/headless/headless.h"
#include "tests/graphics/Fixtures.h"
#include "tests/support/Canvas.h"

namespace {

using testsupport::Canvas;

constexpr COLORREF black = RGB(0, 0, 0);

class StarryBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    crt::srand(12345);
  }
};

TEST_F(StarryBackgroundTest, Construction_PlacesAtMost200GreyStarsXThenY) {
  StarryBackground stars(1000, 700, 250, 50);
  EXPECT_EQ(stars.starCount, 200);
  EXPECT_EQ(headless::RandomDraws(), 400u);
  EXPECT_EQ(stars.color, black);

  crt::srand(12345);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    int x = crt::rand() % 1000;
    int y = crt::rand() % 700;
    EXPECT_EQ(stars.starPositions[i].x, x);
    EXPECT_EQ(stars.starPositions[i].y, y);
    EXPECT_EQ(stars.starColors[i], 0x808080u);
  }
}

TEST_F(StarryBackgroundTest, NoStars_PaintsOnlyBlackAndStepsWithoutDrawing) {
  for (int count : {0, -3}) {
    SCOPED_TRACE(count);
    crt::srand(1);
    StarryBackground stars(20, 10, count, 1);
    stars.Step();
    EXPECT_EQ(headless::RandomDraws(), 0u);

    Canvas canvas(22, 12, RGB(0, 255, 0));
    stars.Paint(canvas.dc());
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 22; ++x) ASSERT_EQ(canvas.Pixel(x, y), x < 20 && y < 10 ? black : RGB(0, 255, 0));
  }
}

// Each star in order draws one number and, on a hit, a second for its new grey.
TEST_F(StarryBackgroundTest, Step_TwinklesInStarOrderWithASecondDrawOnlyOnAHit) {
  for (int odds : {1, 50, 3}) {
    SCOPED_TRACE(odds);
    // The same sequence played by hand: 120 draws for the places, then the steps.
    std::vector<COLORREF> expected(60, 0x808080u);
    crt::srand(99);
    for (int i = 0; i < 120; ++i) crt::rand();
    std::uint64_t draws = 0;
    for (int step = 0; step < 5; ++step) {
      for (int i = 0; i < 60; ++i) {
        ++draws;
        if (crt::rand() % odds == 0) {
          ++draws;
          expected[i] = static_cast<COLORREF>(crt::rand() % 256) * 0x010101u;
        }
      }
    }
    if (odds == 1) {
      EXPECT_EQ(draws, 5u * 60u * 2u);
    }

    crt::srand(99);
    StarryBackground replay(100, 80, 60, odds);
    for (int step = 0; step < 5; ++step) replay.Step();
    EXPECT_EQ(headless::RandomDraws(), 120u + draws);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(replay.starColors[i], expected[i]) << i;
  }
}

TEST_F(StarryBackgroundTest, Paint_FillsBlackThenSetsEachStarInOrder) {
  StarryBackground stars(16, 12, 40, 1);
  stars.Step();
  Canvas canvas(16, 12, RGB(0, 255, 0));
  stars.Paint(canvas.dc());

  COLORREF expected[12][16];
  for (auto& row : expected)
    for (COLORREF& pixel : row) pixel = black;
  for (int i = 0; i < stars.starCount; ++i)
    expected[stars.starPositions[i].y][stars.starPositions[i].x] = stars.starColors[i];
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(canvas.Pixel(x, y), expected[y][x]) << x << "," << y;
}

}  // namespace
