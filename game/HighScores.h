// The five best scores: ranking a finished round, and the file "HiScores.dat".
#pragma once

#include "platform/win32.h"

// Enters `score` into highScores below every entry it does not beat.
void RankScore();
// Reads the table; a missing file gives five zeros. TRUE after all five
// records were read.
BOOL LoadHighScores();
// Replaces the file with the table, whole or not at all. The stored table is
// read again first: when another copy of the game has saved since this one
// read or wrote it, this run's rounds are ranked into that table instead; a
// table that is there but cannot be read is left as it is. A save that
// cannot be made says why in one line on stderr. TRUE after all five records
// were written.
BOOL SaveHighScores();
