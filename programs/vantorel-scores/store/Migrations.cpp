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
      // Sessions: the server chooses each game's seed. The key that signs
      // their tokens lives here, so every server on the database shares it and
      // a backup restores it with the sessions it signed. A run names its
      // session and the round it puts forward; the table's rows are rounds,
      // one per (session, round) whichever demo brings it. Runs stored before
      // this step have no session: they stay, shown as earlier games.
      {3,
       "CREATE TABLE secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "CREATE TABLE sessions (id TEXT PRIMARY KEY, seed BIGINT NOT NULL, issued_ms BIGINT NOT NULL,"
       " expires_ms BIGINT NOT NULL, closed_reason TEXT NOT NULL DEFAULT '');"
       "CREATE INDEX sessions_expiry ON sessions (expires_ms);"
       "ALTER TABLE runs ADD COLUMN session TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE runs ADD COLUMN round_asked BIGINT NOT NULL DEFAULT 0;"
       "ALTER TABLE runs ADD COLUMN round_no BIGINT NOT NULL DEFAULT 0;"
       "ALTER TABLE runs ADD COLUMN round_facts TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE runs ADD COLUMN earlier INTEGER NOT NULL DEFAULT 0;"
       "UPDATE runs SET earlier = 1;"
       "CREATE INDEX runs_session ON runs (session, status, frames);"
       // state: 0 listed, 1 held for review, 2 hidden.
       "CREATE TABLE entries ("
       " id " + id + ","
       " run_id BIGINT NOT NULL,"
       " session TEXT NOT NULL,"
       " round_no BIGINT NOT NULL,"
       " name TEXT NOT NULL,"
       " score BIGINT NOT NULL,"
       " state INTEGER NOT NULL DEFAULT 0,"
       " listed_ms BIGINT NOT NULL,"
       " UNIQUE (session, round_no));"
       "CREATE INDEX entries_table ON entries (state, score DESC, listed_ms, id);"
       "CREATE TABLE bans (name TEXT PRIMARY KEY, at_ms BIGINT NOT NULL, reason TEXT NOT NULL DEFAULT '');"
       "CREATE TABLE moderation_log ("
       " id " + id + ","
       " at_ms BIGINT NOT NULL,"
       " action TEXT NOT NULL,"
       " target TEXT NOT NULL,"
       " reason TEXT NOT NULL DEFAULT '');"},
  };
}

}  // namespace scores
