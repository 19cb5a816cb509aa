/*
 * Checks that a plain background fills exactly its own rectangle, and that stepping it leaves both
 * its state and the random sequence untouched.
 */
#include "graphics/Background.h"

#include <gtest/gtest.h>

#include "platform/hosts/headless/headless.h"
#include "tests/graphics/Fixtures.h"
#include "tests/support/Canvas.h"

namespace {

using testsupport::Canvas;

TEST(BackgroundTest, Paint_FillsItsRectangleWithItsColour) {
  headless::Reset();
  Background background(1000, 700, 0x0000FF);  // COLORREF is 0x00BBGGRR: red
  // The canvas is two pixels larger each way, so paint that spills over the edge lands on green
  // and is counted.
  Canvas canvas(1002, 702, RGB(0, 255, 0));
  background.Paint(canvas.dc());

  EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(999, 699), RGB(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(1000, 0), RGB(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(0, 700), RGB(0, 255, 0));
  // An exact count rules out holes as well as spills.
  EXPECT_EQ(canvas.CountNot(RGB(0, 255, 0)), 1000 * 700);
}

TEST(BackgroundTest, Step_ChangesNothingAndDrawsNoRandomNumber) {
  headless::Reset();
  crt::srand(7);
  Background background(10, 10, 0x123456);
  background.Step();
  EXPECT_EQ(headless::RandomDraws(), 0u);
  EXPECT_EQ(background.color, 0x123456u);
  EXPECT_EQ(background.bitmap, nullptr);
}

}  // namespace
