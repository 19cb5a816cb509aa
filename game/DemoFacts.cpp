// What a demo's checks see of the game: its standing and its table.
#include "game/DemoFacts.h"

#include "game/GameState.h"

demo::GameFacts ReadGameFacts() {
  demo::GameFacts facts;
  facts.score = score;
  facts.lives = livesLeft;
  facts.baseHitPoints = baseHitPoints;
  facts.roundOver = gameOver != 0;
  facts.inRound = attractMode == 0 && gameOver == 0;
  for (int i = 0; i < demo::tableSize; ++i) facts.table[i] = highScores[i];
  return facts;
}
