/*
 * Keeps runs with their demos, the verification queue, sessions, the score table and bans in one
 * SQLite database. A run enters through AddRun as queued, ClaimJob hands it to a worker under a
 * lease and a new claim number, and FinishJob turns the verdict into a final status and perhaps a
 * table row, while ReleaseJob puts it back instead. The public methods take mutex_ and work on the
 * one connection through short-lived Statement objects; the private helpers expect the lock to be
 * held already. Migrate has to run before the methods that use its tables.
 */
#include "programs/vantorel-scores/store/SqliteStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "programs/vantorel-scores/store/Migrations.h"
#include "programs/vantorel-scores/store/StoreCommon.h"

namespace scores {

namespace {

// How long SQLite keeps retrying a lock held by another connection before the call fails as busy.
constexpr int busyTimeoutMs = 5000;

// The message belongs to the connection's latest failed call, so this must run before anything
// else uses db. A null db means SQLite could not even allocate the handle.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Owns one prepared statement and finalizes it on scope exit, also when an exception passes
// through. Parameters count from 1, result columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // A failed prepare leaves stmt_ null, so throwing here leaks nothing although the destructor
    // will not run.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may bind temporaries such
    // as the result of JoinRounds.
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
    // Anything but a row or a normal end throws, so a broken constraint or a busy timeout in a
    // write surfaces here. A write without RETURNING is complete after one Step.
    if (rc != SQLITE_DONE) Fail(db_, "sqlite step");
    return false;
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  bool Null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  // Resets for another run with new bindings.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string Text(int column) {
    // Read as a blob with an explicit length, so demos with zero bytes inside come back whole. The
    // pointer is null for NULL and for an empty blob, and both become an empty string. The blob
    // call comes before the byte count, the order SQLite advises.
    auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Reads by position, so the indexes must follow the order of runColumns; a column added there in
// the middle shifts all those after it.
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
  run.session = row.Text(10);
  run.roundNo = row.Int(11);
  run.roundFacts = row.Text(12);
  run.earlier = row.Int(13) != 0;
  // Columns 14 and 15 can be NULL; entryState then stays empty and rank stays 0, which is how Run
  // says it has no such value.
  if (!row.Null(14)) run.entryState = EntryStateName(static_cast<int>(row.Int(14)));
  if (!row.Null(15)) run.rank = row.Int(15);
  return run;
}

// Positions follow entryColumns, whose queries name the entries table e.
Entry ReadEntry(Statement& row) {
  Entry entry;
  entry.id = row.Int(0);
  entry.runId = row.Int(1);
  entry.session = row.Text(2);
  entry.roundNo = row.Int(3);
  entry.name = row.Text(4);
  entry.score = row.Int(5);
  entry.listedMs = row.Int(6);
  entry.state = EntryStateName(static_cast<int>(row.Int(7)));
  entry.banned = row.Int(8) != 0;
  return entry;
}

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
 public:
  // Takes a callable because SqliteStore::Execute is private: the methods pass a lambda that may
  // call it. If BEGIN throws, the destructor does not run, so there is no rollback of a
  // transaction that never began.
  explicit Transaction(std::function<void(const std::string&)> execute) : execute_(std::move(execute)) {
    execute_("BEGIN IMMEDIATE");
  }
  ~Transaction() {
    if (!done_) {
      // The destructor may run while another exception unwinds, and a second one escaping would
      // end the process, so a failed rollback is swallowed.
      try {
        execute_("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void Commit() {
    execute_("COMMIT");
    // Set only after COMMIT succeeded; if COMMIT throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  std::function<void(const std::string&)> execute_;
  bool done_ = false;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite usually returns a handle even when opening fails, and it must be closed. The reason
    // is copied first because it lives in that handle. A throwing constructor gets no destructor
    // call, so the cleanup is done here and again below.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the database " + path + ": " + reason);
  }
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  try {
    // foreign_keys applies per connection and is set at each open. In WAL mode, synchronous=NORMAL
    // syncs at checkpoints rather than at each commit.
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
    // The error text is allocated by SQLite and must be released with sqlite3_free, after it has
    // been copied.
    sqlite3_free(message);
    throw std::runtime_error("sqlite: " + reason);
  }
}

// Gives each migration its own transaction, so a failure keeps the earlier steps and undoes the
// failing one together with its version mark. A later start resumes at the first unmarked version.
void SqliteStore::Migrate() {
  std::lock_guard lock(mutex_);
  Execute("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
  for (const Migration& step : Migrations(Dialect::Sqlite)) {
    Execute("BEGIN IMMEDIATE");
    try {
      // Checked after BEGIN IMMEDIATE has taken the write lock: of two processes starting
      // together, the second waits and then finds the version marked.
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
  // Leases are ignored here. The claim number is left alone, and the next ClaimJob raises it, so a
  // finish under the old number no longer matches.
  requeue.Bind(1, statusQueued).Bind(2, statusVerifying).Step();
}

// The caller must hold mutex_; locking it again here would deadlock, as std::mutex is not
// recursive.
std::optional<std::int64_t> SqliteStore::IdByHash(const std::string& hash) {
  Statement find(db_, "SELECT id FROM runs WHERE demo_hash = ?");
  if (!find.Bind(1, hash).Step()) return std::nullopt;
  return find.Int(0);
}

AddResult SqliteStore::AddRun(const NewRun& run, std::int64_t queueBound) {
  std::lock_guard lock(mutex_);
  // Looked up before the bound is tested, so a demo already stored gets its run back even when the
  // queue is full.
  if (auto existing = IdByHash(run.demoHash)) return {AddOutcome::Existing, *existing};
  // One statement, so the bound and the insert see the same queue.
  Statement insert(db_,
                   "INSERT INTO runs (name, demo_hash, demo, claimed_frames, submitted_ms, submitter, session, "
                   "round_asked, turn) "
                   "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?8, ?9, MAX(COALESCE((SELECT max(turn) + 1 FROM runs WHERE submitter = ?6 AND status IN (0, 1)), 0), "
                   "COALESCE((SELECT min(turn) FROM runs WHERE status IN (0, 1)), 0)) "
                   "WHERE (SELECT count(*) FROM runs WHERE status IN (0, 1)) < ?7 "
                   "ON CONFLICT (demo_hash) DO NOTHING");
  // The numbered parameters let ?6 serve twice in the turn rule. With the queue's lowest turn at
  // 2, a submitter whose last queued turn is 4 gets max(5, 2) = 5, while one with nothing queued
  // gets max(0, 2) = 2. An empty queue gives 0.
  insert.Bind(1, run.name).Bind(2, run.demoHash).BindBlob(3, run.demo).Bind(4, run.claimedFrames);
  insert.Bind(5, run.arrivedMs ? run.arrivedMs : NowMs()).Bind(6, run.submitter).Bind(7, queueBound);
  insert.Bind(8, run.session).Bind(9, run.roundAsked).Step();
  // No row was inserted either because the hash conflicted or because the queue was at its bound;
  // a second lookup tells the two apart.
  if (sqlite3_changes(db_) == 0) {
    // Another process on the same file may have stored the same demo just now.
    if (auto existing = IdByHash(run.demoHash)) return {AddOutcome::Existing, *existing};
    return {AddOutcome::QueueFull, 0};
  }
  // The row id is kept per connection, so it is ours only because mutex_ has been held since the
  // insert.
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
  // FinishJob blanks a rejected run's demo, so status 3 is left out and gives nullopt instead of
  // an empty demo.
  Statement find(db_, "SELECT demo FROM runs WHERE id = ? AND status <> 3");
  if (!find.Bind(1, id).Step()) return std::nullopt;
  return find.Text(0);
}

std::vector<Entry> SqliteStore::Top(int limit) {
  std::lock_guard lock(mutex_);
  // Bans are tested while reading and the rows stay as they are, so an unban brings a player's
  // listed rows straight back.
  Statement top(db_, (std::string("SELECT ") + entryColumns +
                      " FROM entries e WHERE e.state = 0 AND NOT EXISTS (SELECT 1 FROM bans WHERE bans.name = e.name)" +
                      tableOrder + " LIMIT ?")
                         .c_str());
  top.Bind(1, limit);
  std::vector<Entry> entries;
  while (top.Step()) entries.push_back(ReadEntry(top));
  return entries;
}

std::vector<Run> SqliteStore::EarlierRuns(int limit) {
  std::lock_guard lock(mutex_);
  Statement top(db_, (std::string("SELECT ") + runColumns +
                      " FROM runs WHERE earlier = 1 AND status = 2 ORDER BY score DESC, submitted_ms, id LIMIT ?")
                         .c_str());
  top.Bind(1, limit);
  std::vector<Run> runs;
  while (top.Step()) runs.push_back(ReadRun(top));
  return runs;
}

std::string SqliteStore::SessionKey(const std::string& fresh) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO secrets (name, value) VALUES ('session-key', ?) ON CONFLICT (name) DO NOTHING");
  insert.Bind(1, fresh).Step();
  // Read back rather than returning fresh: if a key was there already, the insert did nothing and
  // the stored one must win.
  Statement read(db_, "SELECT value FROM secrets WHERE name = 'session-key'");
  if (!read.Step()) throw std::runtime_error("the session key could not be stored");
  return read.Text(0);
}

void SqliteStore::AddSession(const Session& session) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO sessions (id, seed, issued_ms, expires_ms) VALUES (?, ?, ?, ?)");
  insert.Bind(1, session.id).Bind(2, session.seed).Bind(3, session.issuedMs).Bind(4, session.expiresMs).Step();
}

std::optional<Session> SqliteStore::FindSession(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement find(db_, "SELECT id, seed, issued_ms, expires_ms, closed_reason FROM sessions WHERE id = ?");
  if (!find.Bind(1, id).Step()) return std::nullopt;
  return Session{find.Text(0), find.Int(1), find.Int(2), find.Int(3), find.Text(4)};
}

bool SqliteStore::NameBanned(const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement find(db_, "SELECT 1 FROM bans WHERE name = ?");
  return find.Bind(1, name).Step();
}

std::int64_t SqliteStore::DeleteUnusedSessionsBefore(std::int64_t expiresMs) {
  std::lock_guard lock(mutex_);
  // Any run keeps its session, a rejected one too, until DeleteRejectedBefore has removed that
  // run.
  Statement sweep(db_,
                  "DELETE FROM sessions WHERE expires_ms < ? AND NOT EXISTS "
                  "(SELECT 1 FROM runs WHERE runs.session = sessions.id)");
  sweep.Bind(1, expiresMs).Step();
  return sqlite3_changes(db_);
}

std::vector<Entry> SqliteStore::Entries(int recent) {
  std::lock_guard lock(mutex_);
  std::vector<Entry> entries;
  // Held rows come without a limit, oldest first; recent bounds only the others, newest first.
  // With 3 held rows and recent = 50, up to 53 rows are returned.
  Statement held(db_, (std::string("SELECT ") + entryColumns + " FROM entries e WHERE e.state = 1 ORDER BY e.id").c_str());
  while (held.Step()) entries.push_back(ReadEntry(held));
  Statement others(db_, (std::string("SELECT ") + entryColumns +
                         " FROM entries e WHERE e.state <> 1 ORDER BY e.id DESC LIMIT ?")
                            .c_str());
  others.Bind(1, recent);
  while (others.Step()) entries.push_back(ReadEntry(others));
  return entries;
}

// Needs mutex_ held, and runs inside Moderate's transaction so that an action and its audit row
// are stored together or not at all.
void SqliteStore::Log(const std::string& action, const std::string& target, const std::string& reason) {
  Statement log(db_, "INSERT INTO moderation_log (at_ms, action, target, reason) VALUES (?, ?, ?, ?)");
  log.Bind(1, NowMs()).Bind(2, action).Bind(3, target).Bind(4, reason).Step();
}

ModerationResult SqliteStore::Moderate(const std::string& action, const std::string& target,
                                       const std::string& reason) {
  std::lock_guard lock(mutex_);
  // Declared after the lock, so on an early return or exception the rollback runs before mutex_ is
  // released.
  Transaction transaction([this](const std::string& sql) { Execute(sql); });
  ModerationResult result;
  if (action == "ban" || action == "unban") {
    if (action == "ban") {
      Statement ban(db_, "INSERT INTO bans (name, at_ms, reason) VALUES (?, ?, ?) ON CONFLICT (name) DO NOTHING");
      ban.Bind(1, target).Bind(2, NowMs()).Bind(3, reason).Step();
    } else {
      Statement unban(db_, "DELETE FROM bans WHERE name = ?");
      unban.Bind(1, target).Step();
    }
    // Zero changes means the name was already in the wanted state. That is reported as not done,
    // but still logged and committed.
    result.done = sqlite3_changes(db_) == 1;
    result.message = result.done ? (action == "ban" ? "banned " : "unbanned ") + target
                                 : target + (action == "ban" ? " is banned already" : " is not banned");
  } else {
    std::int64_t id = std::strtoll(target.c_str(), nullptr, 10);
    Statement find(db_, "SELECT state, session FROM entries WHERE id = ?");
    if (!find.Bind(1, id).Step()) return {false, "no row " + target};
    int state = static_cast<int>(find.Int(0));
    std::string session = find.Text(1);
    int wanted = action == "hide" ? entryHidden : entryListed;
    // Hide works from any state but hidden, restore only from hidden, and the remaining branch
    // only from held.
    bool allowed = action == "hide" ? state != entryHidden : action == "restore" ? state == entryHidden : state == entryHeld;
    if (!allowed) return {false, "row " + target + " is " + EntryStateName(state)};
    Statement update(db_, "UPDATE entries SET state = ? WHERE id = ?");
    update.Bind(1, wanted).Bind(2, id).Step();
    // A hidden round's game is closed: no later demo of it is taken.
    Statement close(db_, "UPDATE sessions SET closed_reason = ? WHERE id = ?");
    // FinishJob treats a non-empty closed_reason as closed, so hiding without a reason needs a
    // default text. The other actions store an empty string, which opens the game again.
    close.Bind(1, action == "hide" ? (reason.empty() ? std::string("hidden by a moderator") : reason) : std::string());
    close.Bind(2, session).Step();
    if (action == "restore") {
      // Hiding and restoring act on the whole session: if round 1 was listed and round 2 held,
      // hiding one hides both, and restoring one lists both.
      Statement others(db_, "UPDATE entries SET state = 0 WHERE session = ? AND state = 2");
      others.Bind(1, session).Step();
    } else if (action == "hide") {
      Statement others(db_, "UPDATE entries SET state = 2 WHERE session = ?");
      others.Bind(1, session).Step();
    }
    result = {true, "row " + target + " " + EntryStateName(wanted)};
  }
  Log(action, target, reason);
  transaction.Commit();
  return result;
}

std::optional<Job> SqliteStore::ClaimJob(std::int64_t leaseMs) {
  std::lock_guard lock(mutex_);
  std::int64_t now = NowMs();
  // One statement, so that another process on the same file cannot claim the
  // same row between a read and a write.
  Statement claim(db_,
                  "UPDATE runs SET status = 1, claim = claim + 1, lease_until_ms = ? WHERE id = "
                  "(SELECT id FROM runs WHERE status = 0 OR (status = 1 AND lease_until_ms < ?) "
                  "ORDER BY turn, id LIMIT 1) RETURNING id, claim, claimed_frames, demo, session, round_asked, submitted_ms");
  // An expired lease makes a verifying run claimable again. Claimed at 1000000 with a lease of
  // 60000, it can be taken by another worker once the clock is past 1060000.
  if (!claim.Bind(1, now + leaseMs).Bind(2, now).Step()) return std::nullopt;
  Job job{claim.Int(0), claim.Int(1), claim.Int(2), claim.Text(3), claim.Text(4), claim.Int(5), claim.Int(6)};
  // Stepping to the end completes the statement and so commits the update; a failure there throws
  // before the job is handed out.
  while (claim.Step()) {
  }
  return job;
}

void SqliteStore::RenewLease(const Job& job, std::int64_t leaseMs) {
  std::lock_guard lock(mutex_);
  // Changes nothing if the run has since been claimed under another number or has been finished.
  Statement renew(db_, "UPDATE runs SET lease_until_ms = ? WHERE id = ? AND claim = ? AND status = 1");
  renew.Bind(1, NowMs() + leaseMs).Bind(2, job.runId).Bind(3, job.claim).Step();
}

bool SqliteStore::FinishJob(const Job& job, const Verdict& given, const FinishRules& rules) {
  std::lock_guard lock(mutex_);
  // Immediate: another process on the same file judges the same session's demos after this one.
  Transaction transaction([this](const std::string& sql) { Execute(sql); });
  Verdict verdict = given;
  Statement owned(db_, "SELECT name FROM runs WHERE id = ? AND claim = ? AND status = 1");
  // If worker A held claim 1 and its lease ran out, worker B now holds claim 2; A's late finish
  // matches no row and leaves B's work untouched.
  if (!owned.Bind(1, job.runId).Bind(2, job.claim).Step()) return false;
  std::string name = owned.Text(0);
  if (verdict.verified && !job.session.empty()) {
    Statement closed(db_, "SELECT closed_reason FROM sessions WHERE id = ?");
    if (closed.Bind(1, job.session).Step() && !closed.Text(0).empty()) {
      // A fresh Verdict clears score, rounds and facts as well, so a rejected run keeps none of
      // the replay's figures.
      verdict = Verdict{};
      verdict.reason = "this game was taken off the table by a moderator";
    } else {
      Statement earlier(db_,
                        "SELECT demo FROM runs WHERE session = ? AND status = 2 AND id <> ? "
                        "ORDER BY frames DESC, id LIMIT 1");
      // Without a disagreement function the comparison is skipped. The current run is excluded by
      // id, and the longest verified demo is the one compared.
      if (earlier.Bind(1, job.session).Bind(2, job.runId).Step() && rules.disagreement) {
        std::string reason = rules.disagreement(earlier.Text(0), job.demo);
        if (!reason.empty()) {
          verdict = Verdict{};
          verdict.reason = reason;
        }
      }
    }
    // A game's rounds are listed under the name that listed its first: a
    // watched demo cannot be sent again under another name for its other rounds.
    Statement owner(db_, "SELECT name FROM entries WHERE session = ? ORDER BY id LIMIT 1");
    // verified is tested again because the comparison above may just have rejected the run.
    if (verdict.verified && owner.Bind(1, job.session).Step() && owner.Text(0) != name) {
      verdict = Verdict{};
      verdict.reason = "this game is on the table under another name";
    }
  }
  // The submitter is forgotten with either verdict. A rejected demo is emptied but its hash stays,
  // so sending it again returns this run until DeleteRejectedBefore removes the row.
  Statement finish(db_,
                   "UPDATE runs SET status = ?1, score = ?2, rounds = ?3, frames = ?4, game = ?5, reason = ?6, "
                   "finished_ms = ?7, submitter = '', round_no = ?10, round_facts = ?11, "
                   "demo = CASE WHEN ?1 = 3 THEN x'' ELSE demo END "
                   "WHERE id = ?8 AND claim = ?9 AND status = 1");
  finish.Bind(1, verdict.verified ? statusVerified : statusRejected).Bind(2, verdict.score);
  finish.Bind(3, JoinRounds(verdict.rounds)).Bind(4, verdict.frames).Bind(5, verdict.game);
  finish.Bind(6, verdict.reason).Bind(7, NowMs()).Bind(8, job.runId).Bind(9, job.claim);
  finish.Bind(10, verdict.roundNo).Bind(11, verdict.roundFacts).Step();
  if (sqlite3_changes(db_) != 1) return false;
  if (verdict.verified && !job.session.empty()) {
    int state = entryListed;
    if (rules.holdTop > 0) {
      Statement above(db_,
                      "SELECT count(*) FROM entries e WHERE e.state = 0 AND e.score >= ? AND NOT EXISTS "
                      "(SELECT 1 FROM bans WHERE bans.name = e.name)");
      above.Bind(1, verdict.score).Step();
      // Equal scores count as above, since earlier rows rank first. With holdTop = 3, two listed
      // scores at or above this one give 2 < 3 and the round is held; three give 3 < 3, false, and
      // it is listed.
      if (above.Int(0) < rules.holdTop) state = entryHeld;
    }
    // If the session already has this round, the existing row stays and the run still ends as
    // verified.
    Statement entry(db_,
                    "INSERT INTO entries (run_id, session, round_no, name, score, state, listed_ms) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (session, round_no) DO NOTHING");
    entry.Bind(1, job.runId).Bind(2, job.session).Bind(3, verdict.roundNo).Bind(4, name);
    entry.Bind(5, verdict.score).Bind(6, state).Bind(7, NowMs()).Step();
  }
  transaction.Commit();
  return true;
}

void SqliteStore::ReleaseJob(const Job& job) {
  std::lock_guard lock(mutex_);
  // The claim number stays; the next ClaimJob raises it, so this worker cannot finish the run
  // afterwards.
  Statement release(db_, "UPDATE runs SET status = 0, lease_until_ms = 0 WHERE id = ? AND claim = ? AND status = 1");
  release.Bind(1, job.runId).Bind(2, job.claim).Step();
}

std::int64_t SqliteStore::DeleteRejectedBefore(std::int64_t finishedMs) {
  std::lock_guard lock(mutex_);
  // The row takes its demo_hash along, so the same demo can be queued anew afterwards.
  Statement sweep(db_, "DELETE FROM runs WHERE status = 3 AND finished_ms < ?");
  sweep.Bind(1, finishedMs).Step();
  return sqlite3_changes(db_);
}

void SqliteStore::Ping() {
  // Waits for a running store call to end, because the connection is shared.
  std::lock_guard lock(mutex_);
  Statement ping(db_, "SELECT 1");
  ping.Step();
}

}  // namespace scores
