#include "programs/vantorel-scores/store/Migrations.h"

namespace scores {

std::vector<Migration> Migrations(Dialect dialect) {
  const bool sqlite = dialect == Dialect::Sqlite;
  const std::string id = sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
  const std::string blob = sqlite ? "BLOB" : "BYTEA";
  // status: 0 queued, 1 verifying (claimed until lease_until), 2 verified, 3 rejected.
  return {
      {1,
       "CREATE TABLE runs ("
       " id " +
           id +
           ","
           " name TEXT NOT NULL,"
           " demo_hash TEXT NOT NULL UNIQUE,"
           " demo " +
           blob +
           " NOT NULL,"
           " claimed_frames BIGINT NOT NULL,"
           " status INTEGER NOT NULL DEFAULT 0,"
           " submitted_ms BIGINT NOT NULL,"
           " claim BIGINT NOT NULL DEFAULT 0,"
           " lease_until_ms BIGINT NOT NULL DEFAULT 0,"
           " score BIGINT NOT NULL DEFAULT 0,"
           " rounds TEXT NOT NULL DEFAULT '',"
           " frames BIGINT NOT NULL DEFAULT 0,"
           " game TEXT NOT NULL DEFAULT '',"
           " finished_ms BIGINT NOT NULL DEFAULT 0,"
           " reason TEXT NOT NULL DEFAULT '');"
           "CREATE INDEX runs_queue ON runs (status, id);"
           "CREATE INDEX runs_table ON runs (status, score DESC, submitted_ms, id);"},
      // The queue takes turns between submitters; the demos of rejected runs
      // are deleted with their verdict, and the runs themselves later.
      {2,
       "ALTER TABLE runs ADD COLUMN submitter TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE runs ADD COLUMN turn BIGINT NOT NULL DEFAULT 0;"
       "CREATE INDEX runs_turns ON runs (status, turn, id);"
       "UPDATE runs SET demo = " + std::string(sqlite ? "x''" : "''::bytea") + " WHERE status = 3;"
       "CREATE INDEX runs_rejected ON runs (status, finished_ms);"},
  };
}

}  // namespace scores
