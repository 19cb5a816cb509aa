// The five best scores: ranking a finished round, and the file "HiScores.dat".
#pragma once

#include "platform/win32.h"

// Enters `score` into highScores below every entry it does not beat.
void RankScore();
// Reads the table; a missing file gives five zeros. A file that is there but
// cannot be read is remembered, so the save never replaces it with a table
// built without it. TRUE after all five records were read.
BOOL LoadHighScores();
// Replaces the file with the table, whole or not at all; a file that could
// not be read at start is read again and this run's scores are ranked into
// it. A save that cannot be made says why in one line on stderr. TRUE after
// all five records were written.
BOOL SaveHighScores();
