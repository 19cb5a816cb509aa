// What a demo's checks see of the game: its standing and its table.
#include "game/GameState.h"
#include "demo/demo.h"

demo::GameFacts demo::ReadGameFacts() {
  GameFacts facts;
  facts.score = score;
  facts.lives = livesLeft;
  facts.baseHitPoints = baseHitPoints;
  facts.roundOver = gameOver != 0;
  for (int i = 0; i < tableSize; ++i) facts.table[i] = highScores[i];
  return facts;
}
