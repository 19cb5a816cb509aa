// Painting one whole picture of the game: the same function serves the
// frame's off-screen composition and the window's paint requests.
#include "engine/GameEngine.h"
#include "engine/Hooks.h"
#include "game/GameState.h"
#include "graphics/Bitmap.h"
#include "graphics/StarryBackground.h"

namespace {

// The high-score table stands in the title panel's left column.
void DrawHighScores(HDC dc) {
  char text[16];
  for (int i = 0; i < highScoreCount; ++i) {
    wsprintfA(text, "%d", highScores[i]);
    RECT box{315, 280 + 20 * i, 365, 300 + 20 * i};
    DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

void DrawPlayDisplay(HDC dc) {
  char text[16];
  wsprintfA(text, "%d", score);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0xFFFFFF);
  RECT box{760, 0, 860, 30};
  DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);

  for (int i = 0; i < livesLeft; ++i)
    lifeIconBitmap->Paint(dc, 900 + i * lifeIconBitmap->width, 10, TRUE, keyColor);

  if (gameOver != 0) {
    // Defeat is tested first: a round in which both counts reached 0 was lost.
    if (livesLeft == 0) {
      defeatBitmap->Paint(dc, 370, 300, TRUE, keyColor);
    } else if (baseHitPoints == 0) {
      victoryBitmap->Paint(dc, 370, 300, TRUE, keyColor);
    }
  }
}

}  // namespace

void DrawScene(HDC dc) {
  background->Paint(dc);
  groundBitmap->Paint(dc, 0, 635, FALSE, keyColor);
  engine->PaintSprites(dc);

  if (attractMode != 0) {
    titlePanelBitmap->Paint(dc, 182, 60, TRUE, keyColor);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0xFFFFFF);
    DrawHighScores(dc);
  } else {
    DrawPlayDisplay(dc);
  }
}
