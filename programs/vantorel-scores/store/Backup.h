#pragma once
#include "programs/vantorel-scores/Options.h"

namespace scores {

// Copies an SQLite table to a new file with SQLite's online backup: a
// consistent copy even while a server writes to it. Returns the exit code.
int Backup(const BackupOptions& options);

}  // namespace scores
