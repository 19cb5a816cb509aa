// The five best scores: ranking a finished round, and the file "HiScores.dat".
#pragma once

#include "platform/win32.h"

// Enters `score` into highScores below every entry it does not beat.
void RankScore();
// Reads the table; a missing file gives five zeros. TRUE after all five records were read.
BOOL LoadHighScores();
// Replaces the file with the table, whole or not at all. TRUE after all five records were written.
BOOL SaveHighScores();
