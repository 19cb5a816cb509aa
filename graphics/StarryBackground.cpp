#include "graphics/StarryBackground.h"

namespace {

// A draw is always taken, so the random sequence does not depend on the
// size; a zero span (which callers never pass) gives 0 instead of a fault.
int RandomBelow(int span) {
  int r = crt::rand();
  return span != 0 ? r % span : 0;
}

constexpr COLORREF middleGrey = RGB(128, 128, 128);

}  // namespace

StarryBackground::StarryBackground(int width, int height, int starCount, int twinkleOdds)
    : Background(width, height, RGB(0, 0, 0)),
      starCount(starCount < maxStars ? starCount : maxStars),
      twinkleOdds(twinkleOdds),
      starPositions{},
      starColors{} {
  // x before y, one star after another: the order of draws is part of the game's sequence.
  for (int i = 0; i < this->starCount; ++i) {
    int x = RandomBelow(width);
    int y = RandomBelow(height);
    starPositions[i] = POINT{x, y};
    starColors[i] = middleGrey;
  }
}

StarryBackground::~StarryBackground() = default;

void StarryBackground::Step() {
  for (int i = 0; i < starCount; ++i) {
    int r = crt::rand();
    // A second draw only on a hit. Odds of 0 (never passed) never twinkle.
    if (twinkleOdds != 0 && r % twinkleOdds == 0) {
      int g = crt::rand() % 256;
      starColors[i] = static_cast<COLORREF>(g) * 0x010101u;
    }
  }
}

void StarryBackground::Paint(HDC dc) {
  RECT area;
  SetRect(&area, 0, 0, width, height);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &area, black);
  DeleteObject(black);
  for (int i = 0; i < starCount; ++i) SetPixel(dc, starPositions[i].x, starPositions[i].y, starColors[i]);
}
