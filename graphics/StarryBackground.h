// A black field of grey stars that twinkle at random.
#pragma once

#include "graphics/Background.h"

class StarryBackground : public Background {
 public:
  static constexpr int maxStars = 200;

  StarryBackground(int width, int height, int starCount, int twinkleOdds);
  ~StarryBackground() override;
  void Step() override;
  void Paint(HDC dc) override;

  int starCount;
  int twinkleOdds;
  POINT starPositions[maxStars];
  COLORREF starColors[maxStars];
};
