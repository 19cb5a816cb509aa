// Saves the high-score table over and over in the working directory, for the
// crash-safety test to kill at a random moment.
//
// The first save stores the second table; "ready" then goes to stdout, and
// from there on the two tables alternate until the process is killed. Exit
// code 3 means a save failed.
#include <cstdio>

#include "game/GameState.h"
#include "game/HighScores.h"

namespace {

constexpr int tables[2][highScoreCount] = {
    {500, 400, 300, 200, 10},
    {99999, 12345, 0, -5, -9999},
};

bool Save(const int (&table)[highScoreCount]) {
  for (int i = 0; i < highScoreCount; ++i) highScores[i] = table[i];
  return SaveHighScores() != FALSE;
}

}  // namespace

int main() {
  if (!Save(tables[1])) return 3;
  std::puts("ready");
  std::fflush(stdout);
  for (int turn = 0;; turn ^= 1) {
    if (!Save(tables[turn])) return 3;
  }
}
