// Where the picture goes in any window, how large the window is made, and
// the taps of the sharp filter: pure arithmetic, no display needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/sdl/sdl_filter_internal.h"
#include "platform/hosts/sdl/sdl_scale_internal.h"

namespace {

using sdlhost::Placement;

// One row gives the area offered, whether the size is held to whole factors, and the placement
// expected. factor is the whole enlargement alone, while shownWidth and shownHeight are the final
// size, so a factor of 1 can go with a picture larger or smaller than its source.
struct FitCase {
  const char* what;
  int areaWidth, areaHeight;
  bool wholeOnly;
  int factor, x, y, shownWidth, shownHeight;
};

TEST(FitPicture, TheLargestSizeWithItsShapeKeptCentred) {
  // The scale is the smaller of the two side ratios. For 1920 x 1080 that is 1080 / 700 = 1.543,
  // so the width is 1543 and x is (1920 - 1543) / 2 = 188, the half pixel dropped. Below the
  // picture's own size whole factors no longer hold: 640 / 1000 gives 448 rows and y = 16.
  const FitCase cases[] = {
      {"its own size", 1000, 700, false, 1, 0, 0, 1000, 700},
      {"twice, exactly", 2000, 1400, false, 2, 0, 0, 2000, 1400},
      {"1920 x 1080: smoothly past x1", 1920, 1080, false, 1, 188, 0, 1543, 1080},
      {"1920 x 1080, whole factors only", 1920, 1080, true, 1, 460, 190, 1000, 700},
      {"4K: x3 first, then smoothly", 3840, 2160, false, 3, 377, 0, 3086, 2160},
      {"4K, whole factors only", 3840, 2160, true, 3, 420, 30, 3000, 2100},
      {"640 x 480: scaled down", 640, 480, false, 1, 0, 16, 640, 448},
      {"640 x 480, whole factors only: still scaled down", 640, 480, true, 1, 0, 16, 640, 448},
      {"a sliver", 3, 1000, false, 1, 0, 499, 3, 2},
      {"no area", 0, 700, false, 1, 0, 0, 0, 0},
  };
  for (const FitCase& c : cases) {
    const Placement at = sdlhost::FitPicture(1000, 700, c.areaWidth, c.areaHeight, c.wholeOnly);
    EXPECT_EQ(at.factor, c.factor) << c.what;
    EXPECT_EQ(at.x, c.x) << c.what;
    EXPECT_EQ(at.y, c.y) << c.what;
    EXPECT_EQ(at.shownWidth, c.shownWidth) << c.what;
    EXPECT_EQ(at.shownHeight, c.shownHeight) << c.what;
  }
}

struct SizeCase {
  const char* scale;  // VANTOREL_SCALE, or null
  int usableWidth, usableHeight;
  int width, height;
  bool said;  // a line on stderr
};

TEST(ChooseWindowSize, TheRequestedOrDefaultFactorBroughtDownToTheScreen) {
  // With no request the factor is 1 on 1920 x 1080 and 2 on 3840 x 2160, though 3 would fit there.
  // A usable size of 0 x 0 sets no bound. A request too large for the screen, such as 9 on 3840 x
  // 2160, comes down to 3 and is reported; a default brought down is not.
  const SizeCase cases[] = {
      {nullptr, 1920, 1080, 1000, 700, false}, {nullptr, 3840, 2160, 2000, 1400, false},
      {nullptr, 800, 600, 800, 560, false},    {nullptr, 0, 0, 1000, 700, false},
      {"3", 3840, 2160, 3000, 2100, false},    {"9", 3840, 2160, 3000, 2100, true},
      {"2", 1280, 1024, 1000, 700, true},      {"1", 640, 480, 640, 448, true},
      {"16", 0, 0, 16000, 11200, false},
  };
  for (const SizeCase& c : cases) {
    // The environment belongs to the whole process, so a row must set or clear the variable, or it
    // would run with the previous row's value.
    if (c.scale)
      setenv("VANTOREL_SCALE", c.scale, 1);
    else
      unsetenv("VANTOREL_SCALE");
    const std::string what = std::string(c.scale ? c.scale : "default") + " on " +
                             std::to_string(c.usableWidth) + " x " + std::to_string(c.usableHeight);
    int width = 0;
    int height = 0;
    testing::internal::CaptureStderr();
    sdlhost::ChooseWindowSize(1000, 700, c.usableWidth, c.usableHeight, &width, &height);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(width, c.width) << what;
    EXPECT_EQ(height, c.height) << what;
    EXPECT_EQ(!said.empty(), c.said) << what << ": " << said;
    // The rows that expect a message all carry a scale, so a null pointer never reaches the string
    // built here.
    if (c.said) {
      EXPECT_NE(said.find(std::string("VANTOREL_SCALE=") + c.scale), std::string::npos) << said;
    }
  }
  unsetenv("VANTOREL_SCALE");
}

// Sharp bilinear at x2.5: the picture enlarged x2, then linearly to its
// size. The middle of each picture pixel shows its own colour; only near an
// edge does a column blend in the neighbour across it.
TEST(Filter, KeepsEachPixelsMiddleAndBlendsOnlyNearItsEdges) {
  const Placement at = sdlhost::FitPicture(4, 2, 10, 5, false);
  ASSERT_EQ(at.factor, 2);
  ASSERT_EQ(at.shownWidth, 10);
  const sdlhost::Filter filter = sdlhost::MakeFilter(at);
  for (int x = 0; x < 10; ++x) {
    const int from = filter.columns.from[x];
    const int weight = filter.columns.weight[x];
    // The shown column's centre lies in picture pixel (x + 0.5) / 2.5.
    const double centre = (x + 0.5) / 2.5;
    const int inside = static_cast<int>(centre);
    // Column 2 has its centre at 2.5 / 2.5 = 1.0, on the left edge of pixel 1, so it blends from
    // pixel 0. Column 4, at 1.8, leans towards pixel 2 and blends from pixel 1.
    const int neighbour = centre - inside < 0.5 ? inside - 1 : inside + 1;
    // The outermost columns have no pixel on their far side: column 0 would get neighbour -1 and
    // column 9 neighbour 4. Both must therefore have weight 0, or the checks below fail.
    if (weight == 0) {
      EXPECT_EQ(from, inside) << "column " << x;
    } else {
      EXPECT_EQ(from, std::min(inside, neighbour)) << "column " << x;
      EXPECT_LT(from + 1, 4) << "column " << x << " reads past the picture";
    }
  }
  for (const int middle : {1, 3, 6, 8}) EXPECT_EQ(filter.columns.weight[middle], 0) << "column " << middle;

  const std::vector<std::uint32_t> picture = {0x000000, 0xFFFFFF, 0x000000, 0xFF0000,
                                              0x000000, 0xFFFFFF, 0x000000, 0xFF0000};
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 10, 5, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(surface, nullptr);
  sdlhost::Filter taps = sdlhost::MakeFilter(at);
  sdlhost::FilterScaled(picture.data(), at, taps, surface);
  // pitch is in bytes, so it is divided by 4 to step in pixels. Row 2 lies on the border between
  // the two picture rows, which are alike, so blending them changes no colour.
  const auto* shown = static_cast<const std::uint32_t*>(surface->pixels) + 2 * surface->pitch / 4;
  EXPECT_EQ(shown[1] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shown[3] & 0xFFFFFF, 0xFFFFFFu) << "the middle of the white pixel";
  EXPECT_EQ(shown[8] & 0xFFFFFF, 0xFF0000u) << "the middle of the red pixel";
  const std::uint32_t edge = shown[2] & 0xFFFFFF;  // black and white half and half
  EXPECT_GT(edge & 0xFF, 0x40u);
  EXPECT_LT(edge & 0xFF, 0xC0u);
  SDL_FreeSurface(surface);
}

}  // namespace
