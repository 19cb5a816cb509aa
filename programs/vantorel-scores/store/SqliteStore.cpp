#include "programs/vantorel-scores/store/SqliteStore.h"

#include <sqlite3.h>

#include <stdexcept>

#include "programs/vantorel-scores/store/Migrations.h"
#include "programs/vantorel-scores/store/StoreCommon.h"

namespace scores {

namespace {

constexpr int busyTimeoutMs = 5000;

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(db, "sqlite prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const std::string& bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_, "sqlite step");
    return false;
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) {
    auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* runColumns =
    "id, name, status, submitted_ms, score, rounds, frames, game, finished_ms, reason";

Run ReadRun(Statement& row) {
  Run run;
  run.id = row.Int(0);
  run.name = row.Text(1);
  run.status = StatusFromCode(static_cast<int>(row.Int(2)));
  run.submittedMs = row.Int(3);
  run.score = row.Int(4);
  run.rounds = SplitRounds(row.Text(5));
  run.frames = row.Int(6);
  run.game = row.Text(7);
  run.finishedMs = row.Int(8);
  run.reason = row.Text(9);
  return run;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the database " + path + ": " + reason);
  }
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  try {
    Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  } catch (const std::exception& error) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the database " + path + ": " + error.what());
  }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::Execute(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string reason = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("sqlite: " + reason);
  }
}

void SqliteStore::Migrate() {
  std::lock_guard lock(mutex_);
  Execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
  for (const Migration& step : Migrations(Dialect::Sqlite)) {
    Execute("BEGIN IMMEDIATE");
    try {
      Statement done(db_, "SELECT 1 FROM schema_migrations WHERE version = ?");
      if (!done.Bind(1, step.version).Step()) {
        Execute(step.sql);
        Statement mark(db_, "INSERT INTO schema_migrations (version) VALUES (?)");
        mark.Bind(1, step.version).Step();
      }
      Execute("COMMIT");
    } catch (...) {
      Execute("ROLLBACK");
      throw;
    }
  }
}

void SqliteStore::RequeueAbandoned() {
  std::lock_guard lock(mutex_);
  Statement requeue(db_, "UPDATE runs SET status = ? WHERE status = ?");
  requeue.Bind(1, statusQueued).Bind(2, statusVerifying).Step();
}

std::optional<std::int64_t> SqliteStore::IdByHash(const std::string& hash) {
  Statement find(db_, "SELECT id FROM runs WHERE demo_hash = ?");
  if (!find.Bind(1, hash).Step()) return std::nullopt;
  return find.Int(0);
}

AddResult SqliteStore::AddRun(const NewRun& run, std::int64_t queueBound) {
  std::lock_guard lock(mutex_);
  if (auto existing = IdByHash(run.demoHash)) return {AddOutcome::Existing, *existing};
  // One statement, so the bound and the insert see the same queue.
  Statement insert(db_,
                   "INSERT INTO runs (name, demo_hash, demo, claimed_frames, submitted_ms, submitter, turn) "
                   "SELECT ?1, ?2, ?3, ?4, ?5, ?6, MAX(COALESCE((SELECT max(turn) + 1 FROM runs WHERE submitter = ?6 AND status IN (0, 1)), 0), "
                   "COALESCE((SELECT min(turn) FROM runs WHERE status IN (0, 1)), 0)) "
                   "WHERE (SELECT count(*) FROM runs WHERE status IN (0, 1)) < ?7 "
                   "ON CONFLICT (demo_hash) DO NOTHING");
  insert.Bind(1, run.name).Bind(2, run.demoHash).BindBlob(3, run.demo).Bind(4, run.claimedFrames);
  insert.Bind(5, NowMs()).Bind(6, run.submitter).Bind(7, queueBound).Step();
  if (sqlite3_changes(db_) == 0) {
    // Another process on the same file may have stored the same demo just now.
    if (auto existing = IdByHash(run.demoHash)) return {AddOutcome::Existing, *existing};
    return {AddOutcome::QueueFull, 0};
  }
  return {AddOutcome::Added, sqlite3_last_insert_rowid(db_)};
}

std::optional<Run> SqliteStore::FindRun(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Statement find(db_, (std::string("SELECT ") + runColumns + " FROM runs WHERE id = ?").c_str());
  if (!find.Bind(1, id).Step()) return std::nullopt;
  return ReadRun(find);
}

std::optional<std::string> SqliteStore::Demo(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Statement find(db_, "SELECT demo FROM runs WHERE id = ? AND status <> 3");
  if (!find.Bind(1, id).Step()) return std::nullopt;
  return find.Text(0);
}

std::vector<Run> SqliteStore::Top(int limit) {
  std::lock_guard lock(mutex_);
  Statement top(db_, (std::string("SELECT ") + runColumns +
                      " FROM runs WHERE status = 2 ORDER BY score DESC, submitted_ms, id LIMIT ?")
                         .c_str());
  top.Bind(1, limit);
  std::vector<Run> runs;
  while (top.Step()) runs.push_back(ReadRun(top));
  return runs;
}

std::optional<Job> SqliteStore::ClaimJob(std::int64_t leaseMs) {
  std::lock_guard lock(mutex_);
  std::int64_t now = NowMs();
  // One statement, so that another process on the same file cannot claim the
  // same row between a read and a write.
  Statement claim(db_,
                  "UPDATE runs SET status = 1, claim = claim + 1, lease_until_ms = ? WHERE id = "
                  "(SELECT id FROM runs WHERE status = 0 OR (status = 1 AND lease_until_ms < ?) "
                  "ORDER BY turn, id LIMIT 1) RETURNING id, claim, claimed_frames, demo");
  if (!claim.Bind(1, now + leaseMs).Bind(2, now).Step()) return std::nullopt;
  Job job{claim.Int(0), claim.Int(1), claim.Int(2), claim.Text(3)};
  while (claim.Step()) {
  }
  return job;
}

void SqliteStore::RenewLease(const Job& job, std::int64_t leaseMs) {
  std::lock_guard lock(mutex_);
  Statement renew(db_, "UPDATE runs SET lease_until_ms = ? WHERE id = ? AND claim = ? AND status = 1");
  renew.Bind(1, NowMs() + leaseMs).Bind(2, job.runId).Bind(3, job.claim).Step();
}

bool SqliteStore::FinishJob(const Job& job, const Verdict& verdict) {
  std::lock_guard lock(mutex_);
  Statement finish(db_,
                   "UPDATE runs SET status = ?, score = ?, rounds = ?, frames = ?, game = ?, reason = ?, "
                   "finished_ms = ?, submitter = '', demo = CASE WHEN ?1 = 3 THEN x'' ELSE demo END "
                   "WHERE id = ? AND claim = ? AND status = 1");
  finish.Bind(1, verdict.verified ? statusVerified : statusRejected).Bind(2, verdict.score);
  finish.Bind(3, JoinRounds(verdict.rounds)).Bind(4, verdict.frames).Bind(5, verdict.game);
  finish.Bind(6, verdict.reason).Bind(7, NowMs()).Bind(8, job.runId).Bind(9, job.claim).Step();
  return sqlite3_changes(db_) == 1;
}

void SqliteStore::ReleaseJob(const Job& job) {
  std::lock_guard lock(mutex_);
  Statement release(db_, "UPDATE runs SET status = 0, lease_until_ms = 0 WHERE id = ? AND claim = ? AND status = 1");
  release.Bind(1, job.runId).Bind(2, job.claim).Step();
}

std::int64_t SqliteStore::DeleteRejectedBefore(std::int64_t finishedMs) {
  std::lock_guard lock(mutex_);
  Statement sweep(db_, "DELETE FROM runs WHERE status = 3 AND finished_ms < ?");
  sweep.Bind(1, finishedMs).Step();
  return sqlite3_changes(db_);
}

void SqliteStore::Ping() {
  std::lock_guard lock(mutex_);
  Statement ping(db_, "SELECT 1");
  ping.Step();
}

}  // namespace scores
