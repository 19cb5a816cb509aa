/*
 * Keeps the runs, sessions, table entries and bans in PostgreSQL, for several threads and several
 * servers at once. A run goes from AddRun to ClaimJob, then to FinishJob, which stores the verdict
 * and may list a round, or to ReleaseJob, which queues it again. Threads share a bounded pool of
 * connections; servers are kept in step by row locks, advisory locks and the claim number of each
 * run. Migrate must have run before the other queries find their tables.
 */
#include "programs/vantorel-scores/store/PostgresStore.h"

#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "programs/vantorel-scores/store/Migrations.h"
#include "programs/vantorel-scores/store/StoreCommon.h"

namespace scores {

namespace {

// Advisory lock keys: one for the migrations, one for the queue bound.
constexpr long long migrationLock = 0x56414e54;
constexpr long long queueLock = 0x56414e55;
// Taken while FinishJob decides whether a new row is held, so that two servers do not count the
// same rows above it.
constexpr long long tableLock = 0x56414e56;
// With a session's hash as the second key.
constexpr long long sessionLock = 0x56414e57;
// Counts connections per store, so per server process; a 17th caller at the same time waits in
// Borrow.
constexpr std::size_t maxConnections = 16;

// Columns are read by position, so runColumns must keep this order: a column put in the middle
// would shift the ones after it.
Run ReadRun(const pqxx::row& row) {
  Run run;
  run.id = row[0].as<std::int64_t>();
  run.name = row[1].as<std::string>();
  run.status = StatusFromCode(row[2].as<int>());
  run.submittedMs = row[3].as<std::int64_t>();
  run.score = row[4].as<std::int64_t>();
  run.rounds = SplitRounds(row[5].as<std::string>());
  run.frames = row[6].as<std::int64_t>();
  run.game = row[7].as<std::string>();
  run.finishedMs = row[8].as<std::int64_t>();
  run.reason = row[9].as<std::string>();
  run.session = row[10].as<std::string>();
  run.roundNo = row[11].as<std::int64_t>();
  run.roundFacts = row[12].as<std::string>();
  run.earlier = row[13].as<int>() != 0;
  // Entry state and rank can be null, for a run with no row on the table; the fields then keep
  // their defaults.
  if (!row[14].is_null()) run.entryState = EntryStateName(row[14].as<int>());
  if (!row[15].is_null()) run.rank = row[15].as<std::int64_t>();
  return run;
}

// Reads by position as well, in the order of entryColumns.
Entry ReadEntry(const pqxx::row& row) {
  Entry entry;
  entry.id = row[0].as<std::int64_t>();
  entry.runId = row[1].as<std::int64_t>();
  entry.session = row[2].as<std::string>();
  entry.roundNo = row[3].as<std::int64_t>();
  entry.name = row[4].as<std::string>();
  entry.score = row[5].as<std::int64_t>();
  entry.listedMs = row[6].as<std::int64_t>();
  entry.state = EntryStateName(row[7].as<int>());
  entry.banned = row[8].as<bool>();
  return entry;
}

// pqxx connections are not shared between threads; each call borrows one.
class ConnectionPool {
 public:
  explicit ConnectionPool(std::string url) : url_(std::move(url)) {}

  // Holds one connection for the length of a call and gives it back in its destructor, also when a
  // query throws. The pool must outlive it.
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<pqxx::connection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    ~Lease() { pool_.Return(std::move(connection_)); }
    // Deleting the copy leaves no move either, so one connection is returned once; Borrow can
    // still return a Lease because it is built in place.
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() { return *connection_; }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<pqxx::connection> connection_;
  };

  // Prefers an idle connection, opens a new one while fewer than 16 exist, and otherwise blocks
  // with no time limit until one is returned. A caller that borrowed a second while holding its
  // first could therefore wait for itself.
  Lease Borrow() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections; });
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    // The place is counted before the lock is let go; otherwise several threads could each see
    // room for one and go past the limit while they connect.
    ++open_;
    // Connecting may be slow, and other threads can borrow and return meanwhile.
    lock.unlock();
    try {
      return Lease(*this, std::make_unique<pqxx::connection>(url_));
    } catch (...) {
      std::lock_guard relock(mutex_);
      // A failed connection gives its place back and wakes one waiter, which may try for itself;
      // without this each failure would shrink the pool for good.
      --open_;
      available_.notify_one();
      throw;
    }
  }

 private:
  // A connection that has closed is dropped and its place freed, so a later Borrow opens a new
  // one. In both cases one waiter can go on.
  void Return(std::unique_ptr<pqxx::connection> connection) {
    std::lock_guard lock(mutex_);
    if (connection && connection->is_open()) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
    available_.notify_one();
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  // Connections that exist or are being opened, both lent and idle.
  std::size_t open_ = 0;
};

// Methods that query declare the connection first and the transaction second. Destruction runs the
// other way, so a transaction left without commit is rolled back before its connection goes back
// to the pool; the early returns below rely on this.
class PostgresStore : public Store {
 public:
  // Pings at once, so a wrong address or a server that is down shows when the store is opened and
  // not at the first request.
  explicit PostgresStore(const std::string& url) : pool_(url) {
    try {
      Ping();
    } catch (const std::exception& error) {
      // Database messages can span several lines; they are made into one by trimming the end,
      // turning newlines and tabs into spaces and then squeezing runs of spaces.
      std::string reason = error.what();
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
      for (char& c : reason)
        if (c == '\n' || c == '\t') c = ' ';
      // Removes one space of a pair per pass, so three spaces in a row take two passes to become
      // one.
      for (std::size_t twice; (twice = reason.find("  ")) != std::string::npos;) reason.erase(twice, 1);
      throw std::runtime_error("cannot reach the database: " + reason);
    }
  }

  // Runs each step in its own transaction under the migration lock. Of two servers starting
  // together, the second waits for the first to commit, then finds the version recorded and skips
  // the step.
  void Migrate() override {
    auto connection = pool_.Borrow();
    for (const Migration& step : Migrations(Dialect::Postgres)) {
      pqxx::work work(*connection);
      work.exec_params("SELECT pg_advisory_xact_lock($1)", migrationLock);
      work.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
      if (work.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", step.version).empty()) {
        // The step and its version number are committed together: if the SQL fails, neither stays,
        // and the next start tries the step again.
        work.exec(step.sql);
        work.exec_params("INSERT INTO schema_migrations (version) VALUES ($1)", step.version);
      }
      work.commit();
    }
  }

  // Other servers may be verifying right now; their jobs come back only when
  // their leases run out.
  void RequeueAbandoned() override {}

  // Stores a demo once, by its hash, and only while fewer than queueBound runs are queued or being
  // verified. A demo known already returns its old id whatever its status.
  AddResult AddRun(const NewRun& run, std::int64_t queueBound) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    // Looked up before the lock, so a demo sent again neither waits for other submitters nor is
    // refused by a full queue.
    if (auto existing = IdByHash(work, run.demoHash)) return {AddOutcome::Existing, *existing};
    // Servers sharing the database take turns at the bound, so it holds for all of them.
    work.exec_params("SELECT pg_advisory_xact_lock($1)", queueLock);
    auto queued = work.exec("SELECT count(*) FROM runs WHERE status IN (0, 1)")[0][0].as<std::int64_t>();
    if (queued >= queueBound) {
      // The same demo may have been stored while this call waited for the lock, and may be the
      // very run that filled the queue.
      if (auto existing = IdByHash(work, run.demoHash)) return {AddOutcome::Existing, *existing};
      return {AddOutcome::QueueFull, 0};
    }
    pqxx::binarystring demo(run.demo.data(), run.demo.size());
    // The turn is one past the submitter's last waiting run, but not below the lowest turn
    // waiting. With turns 3 and 4 queued, the submitter of the 4 gets 5 and a newcomer gets 3, so
    // the newcomer goes first; the lower limit keeps newcomers from overtaking older waiting
    // turns.
    auto inserted = work.exec_params(
        "INSERT INTO runs (name, demo_hash, demo, claimed_frames, submitted_ms, submitter, session, round_asked, "
        "turn) VALUES ($1, $2, $3, $4, $5, $6::text, $7, $8, GREATEST(COALESCE((SELECT max(turn) + 1 FROM runs "
        "WHERE submitter = $6::text AND status IN (0, 1)), 0), COALESCE((SELECT min(turn) FROM runs "
        "WHERE status IN (0, 1)), 0))) ON CONFLICT (demo_hash) DO NOTHING RETURNING id",
        run.name, run.demoHash, demo, run.claimedFrames, run.arrivedMs ? run.arrivedMs : NowMs(), run.submitter,
        run.session, run.roundAsked);
    // No row comes back when another call stored this hash between the first lookup and the lock.
    if (inserted.empty()) {
      auto existing = IdByHash(work, run.demoHash);
      work.commit();
      if (existing) return {AddOutcome::Existing, *existing};
      throw std::runtime_error("a run vanished while it was stored");
    }
    std::int64_t id = inserted[0][0].as<std::int64_t>();
    work.commit();
    return {AddOutcome::Added, id};
  }

  std::optional<Run> FindRun(std::int64_t id) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    auto rows = work.exec_params(std::string("SELECT ") + runColumns + " FROM runs WHERE id = $1", id);
    if (rows.empty()) return std::nullopt;
    return ReadRun(rows[0]);
  }

  // A rejected run counts as having no demo, since FinishJob empties the column with the verdict.
  std::optional<std::string> Demo(std::int64_t id) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    auto rows = work.exec_params("SELECT demo FROM runs WHERE id = $1 AND status <> 3", id);
    if (rows.empty()) return std::nullopt;
    return pqxx::binarystring(rows[0][0]).str();
  }

  std::vector<Entry> Top(int limit) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    // Bans are looked up at each reading and the rows themselves stay unchanged, so lifting a ban
    // brings a name's rows back.
    auto rows = work.exec_params(std::string("SELECT ") + entryColumns +
                                     " FROM entries e WHERE e.state = 0 AND NOT EXISTS "
                                     "(SELECT 1 FROM bans WHERE bans.name = e.name)" +
                                     tableOrder + " LIMIT $1",
                                 limit);
    std::vector<Entry> entries;
    for (const auto& row : rows) entries.push_back(ReadEntry(row));
    return entries;
  }

  std::vector<Run> EarlierRuns(int limit) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    auto rows = work.exec_params(std::string("SELECT ") + runColumns +
                                     " FROM runs WHERE earlier = 1 AND status = 2 ORDER BY score DESC, submitted_ms, id "
                                     "LIMIT $1",
                                 limit);
    std::vector<Run> runs;
    for (const auto& row : rows) runs.push_back(ReadRun(row));
    return runs;
  }

  // The first key stored wins: fresh is used only if there is none yet, and the value read back is
  // the one to sign with. Servers starting together thus end up with the same key.
  std::string SessionKey(const std::string& fresh) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    work.exec_params("INSERT INTO secrets (name, value) VALUES ('session-key', $1) ON CONFLICT (name) DO NOTHING",
                     fresh);
    auto rows = work.exec("SELECT value FROM secrets WHERE name = 'session-key'");
    work.commit();
    if (rows.empty()) throw std::runtime_error("the session key could not be stored");
    return rows[0][0].as<std::string>();
  }

  void AddSession(const Session& session) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    work.exec_params("INSERT INTO sessions (id, seed, issued_ms, expires_ms) VALUES ($1, $2, $3, $4)", session.id,
                     session.seed, session.issuedMs, session.expiresMs);
    work.commit();
  }

  std::optional<Session> FindSession(const std::string& id) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    auto rows =
        work.exec_params("SELECT id, seed, issued_ms, expires_ms, closed_reason FROM sessions WHERE id = $1", id);
    if (rows.empty()) return std::nullopt;
    // Filled by position, so the columns selected must follow the order of Session's fields.
    return Session{rows[0][0].as<std::string>(), rows[0][1].as<std::int64_t>(), rows[0][2].as<std::int64_t>(),
                   rows[0][3].as<std::int64_t>(), rows[0][4].as<std::string>()};
  }

  bool NameBanned(const std::string& name) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    return !work.exec_params("SELECT 1 FROM bans WHERE name = $1", name).empty();
  }

  // A session that some run still names is kept however long ago it expired, as the run refers to
  // it.
  std::int64_t DeleteUnusedSessionsBefore(std::int64_t expiresMs) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    auto result = work.exec_params(
        "DELETE FROM sessions WHERE expires_ms < $1 AND NOT EXISTS (SELECT 1 FROM runs WHERE runs.session = "
        "sessions.id)",
        expiresMs);
    work.commit();
    return static_cast<std::int64_t>(result.affected_rows());
  }

  // Every held row comes first, oldest first, then the newest others, listed or hidden. The limit
  // counts only the second group, so held rows are never cut off.
  std::vector<Entry> Entries(int recent) override {
    auto connection = pool_.Borrow();
    pqxx::read_transaction work(*connection);
    std::vector<Entry> entries;
    for (const auto& row :
         work.exec(std::string("SELECT ") + entryColumns + " FROM entries e WHERE e.state = 1 ORDER BY e.id"))
      entries.push_back(ReadEntry(row));
    for (const auto& row : work.exec_params(std::string("SELECT ") + entryColumns +
                                                " FROM entries e WHERE e.state <> 1 ORDER BY e.id DESC LIMIT $1",
                                            recent))
      entries.push_back(ReadEntry(row));
    return entries;
  }

  // Changes a ban by name or a table row by id, and writes the log line in the same transaction. A
  // row that is missing or in the wrong state returns early, which rolls back and logs nothing.
  ModerationResult Moderate(const std::string& action, const std::string& target,
                            const std::string& reason) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    ModerationResult result;
    if (action == "ban" || action == "unban") {
      auto changed = action == "ban" ? work.exec_params(
                                           "INSERT INTO bans (name, at_ms, reason) VALUES ($1, $2, $3) "
                                           "ON CONFLICT (name) DO NOTHING",
                                           target, NowMs(), reason)
                                     : work.exec_params("DELETE FROM bans WHERE name = $1", target);
      // Zero rows changed means the name was banned already, or had no ban to lift.
      result.done = changed.affected_rows() == 1;
      result.message = result.done ? (action == "ban" ? "banned " : "unbanned ") + target
                                   : target + (action == "ban" ? " is banned already" : " is not banned");
    } else {
      std::int64_t id = std::strtoll(target.c_str(), nullptr, 10);
      // The row stays locked until commit, so a second moderator waits and then judges the state
      // the first one left.
      auto rows = work.exec_params("SELECT state, session FROM entries WHERE id = $1 FOR UPDATE", id);
      if (rows.empty()) return {false, "no row " + target};
      int state = rows[0][0].as<int>();
      std::string session = rows[0][1].as<std::string>();
      // Hiding works on a listed or held row and restoring only on a hidden one; any other action
      // here lists a held row.
      int wanted = action == "hide" ? entryHidden : entryListed;
      bool allowed =
          action == "hide" ? state != entryHidden : action == "restore" ? state == entryHidden : state == entryHeld;
      if (!allowed) return {false, "row " + target + " is " + EntryStateName(state)};
      work.exec_params("UPDATE entries SET state = $1 WHERE id = $2", wanted, id);
      // A hidden round's game is closed: no later demo of it is taken.
      work.exec_params("UPDATE sessions SET closed_reason = $1 WHERE id = $2",
                       action == "hide" ? (reason.empty() ? std::string("hidden by a moderator") : reason)
                                        : std::string(),
                       session);
      // Hiding and restoring reach all the rounds of the session, not just the row named: hiding
      // one of three rounds hides all three. Listing a held row changes that row alone.
      if (action == "restore")
        work.exec_params("UPDATE entries SET state = 0 WHERE session = $1 AND state = 2", session);
      else if (action == "hide")
        work.exec_params("UPDATE entries SET state = 2 WHERE session = $1", session);
      result = {true, "row " + target + " " + EntryStateName(wanted)};
    }
    work.exec_params("INSERT INTO moderation_log (at_ms, action, target, reason) VALUES ($1, $2, $3, $4)", NowMs(),
                     action, target, reason);
    work.commit();
    return result;
  }

  // Takes the waiting run with the lowest turn, or one whose lease has run out, and marks it as
  // being verified. SKIP LOCKED lets workers claiming at the same moment take different runs
  // instead of waiting for each other.
  std::optional<Job> ClaimJob(std::int64_t leaseMs) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    std::int64_t now = NowMs();
    // Each claim raises the number. If a worker with claim 4 lets its lease lapse, the next one
    // gets 5, and whatever the first still sends with 4 matches no row.
    auto rows = work.exec_params(
        "UPDATE runs SET status = 1, claim = claim + 1, lease_until_ms = $1 WHERE id = "
        "(SELECT id FROM runs WHERE status = 0 OR (status = 1 AND lease_until_ms < $2) "
        "ORDER BY turn, id LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING id, claim, claimed_frames, demo, session, round_asked, submitted_ms",
        now + leaseMs, now);
    work.commit();
    if (rows.empty()) return std::nullopt;
    return Job{rows[0][0].as<std::int64_t>(), rows[0][1].as<std::int64_t>(), rows[0][2].as<std::int64_t>(),
               pqxx::binarystring(rows[0][3]).str(), rows[0][4].as<std::string>(),
               rows[0][5].as<std::int64_t>(), rows[0][6].as<std::int64_t>()};
  }

  // Changes nothing if the run has been claimed again or finished; the caller is not told.
  void RenewLease(const Job& job, std::int64_t leaseMs) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    work.exec_params("UPDATE runs SET lease_until_ms = $1 WHERE id = $2 AND claim = $3 AND status = 1",
                     NowMs() + leaseMs, job.runId, job.claim);
    work.commit();
  }

  // Records a verdict and, for a verified run with a session, lists its round, all in one
  // transaction. A verified verdict may still be turned into a rejection here, while a rejection
  // is stored as given. False means the job no longer belongs to this claim and nothing was
  // written.
  bool FinishJob(const Job& job, const Verdict& given, const FinishRules& rules) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    Verdict verdict = given;
    // The session lock comes before the row lock. Two sessions with the same hash merely wait for
    // each other.
    if (!job.session.empty()) {
      // Servers sharing the database judge one session's demos one at a time.
      work.exec_params("SELECT pg_advisory_xact_lock($1, hashtext($2))", static_cast<int>(sessionLock), job.session);
    }
    // The row lock also keeps ClaimJob from taking the run while it is being finished, even if the
    // lease runs out meanwhile.
    auto owned = work.exec_params("SELECT name FROM runs WHERE id = $1 AND claim = $2 AND status = 1 FOR UPDATE",
                                  job.runId, job.claim);
    if (owned.empty()) return false;
    std::string name = owned[0][0].as<std::string>();
    if (verdict.verified && !job.session.empty()) {
      auto closed = work.exec_params("SELECT closed_reason FROM sessions WHERE id = $1", job.session);
      if (!closed.empty() && !closed[0][0].as<std::string>().empty()) {
        // Starting from a blank verdict drops the score and rounds that were given, so the
        // rejected run does not keep them.
        verdict = Verdict{};
        verdict.reason = "this game was taken off the table by a moderator";
      } else {
        // The new demo is compared with the session's longest verified one, the lowest id on a
        // tie. A non-empty answer from the rule is the reason for rejection.
        auto earlier = work.exec_params(
            "SELECT demo FROM runs WHERE session = $1 AND status = 2 AND id <> $2 ORDER BY frames DESC, id LIMIT 1",
            job.session, job.runId);
        if (!earlier.empty() && rules.disagreement) {
          std::string reason = rules.disagreement(pqxx::binarystring(earlier[0][0]).str(), job.demo);
          if (!reason.empty()) {
            verdict = Verdict{};
            verdict.reason = reason;
          }
        }
      }
      // A game's rounds are listed under the name that listed its first: a
      // watched demo cannot be sent again under another name for its other rounds.
      auto owner = work.exec_params("SELECT name FROM entries WHERE session = $1 ORDER BY id LIMIT 1", job.session);
      // With no row for the session yet, this run's name is accepted.
      if (verdict.verified && !owner.empty() && owner[0][0].as<std::string>() != name) {
        verdict = Verdict{};
        verdict.reason = "this game is on the table under another name";
      }
    }
    // Clears the submitter, which only waiting runs need for their turns, and empties a rejected
    // demo while its hash stays, so the same demo is still recognised.
    auto result = work.exec_params(
        "UPDATE runs SET status = $1, score = $2, rounds = $3, frames = $4, game = $5, reason = $6, "
        "finished_ms = $7, submitter = '', round_no = $10, round_facts = $11, "
        "demo = CASE WHEN $1 = 3 THEN ''::bytea ELSE demo END "
        "WHERE id = $8 AND claim = $9 AND status = 1",
        verdict.verified ? statusVerified : statusRejected, verdict.score, JoinRounds(verdict.rounds),
        verdict.frames, verdict.game, verdict.reason, NowMs(), job.runId, job.claim, verdict.roundNo,
        verdict.roundFacts);
    if (result.affected_rows() != 1) return false;
    if (verdict.verified && !job.session.empty()) {
      int state = entryListed;
      if (rules.holdTop > 0) {
        // Rows are listed one at a time, so the count sees every earlier one.
        work.exec_params("SELECT pg_advisory_xact_lock($1)", tableLock);
        // Equal scores count as above the new one, while held rows and banned names do not count.
        // With holdTop 10 and nine rows at or above the score, the new row would be tenth and is
        // held; with ten it is listed.
        auto above = work.exec_params(
            "SELECT count(*) FROM entries e WHERE e.state = 0 AND e.score >= $1 AND NOT EXISTS "
            "(SELECT 1 FROM bans WHERE bans.name = e.name)",
            verdict.score);
        if (above[0][0].as<std::int64_t>() < rules.holdTop) state = entryHeld;
      }
      // A round already listed from another demo keeps its row; this run is still stored as
      // verified and the call returns true.
      work.exec_params(
          "INSERT INTO entries (run_id, session, round_no, name, score, state, listed_ms) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (session, round_no) DO NOTHING",
          job.runId, job.session, verdict.roundNo, name, verdict.score, state, NowMs());
    }
    work.commit();
    return true;
  }

  // Puts the run back without a verdict and with its old turn, so it can be claimed again at once.
  void ReleaseJob(const Job& job) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    work.exec_params("UPDATE runs SET status = 0, lease_until_ms = 0 WHERE id = $1 AND claim = $2 AND status = 1",
                     job.runId, job.claim);
    work.commit();
  }

  // Deleting the run frees its hash too, so the same demo can be submitted and judged anew.
  std::int64_t DeleteRejectedBefore(std::int64_t finishedMs) override {
    auto connection = pool_.Borrow();
    pqxx::work work(*connection);
    auto result = work.exec_params("DELETE FROM runs WHERE status = 3 AND finished_ms < $1", finishedMs);
    work.commit();
    return static_cast<std::int64_t>(result.affected_rows());
  }

  // Success is simply not throwing; the constructor depends on that.
  void Ping() override {
    auto connection = pool_.Borrow();
    pqxx::nontransaction work(*connection);
    work.exec("SELECT 1");
  }

 private:
  // Runs inside the caller's transaction, so a lookup after the queue lock sees what was committed
  // during the wait. The hash is unique, so there is at most one row.
  static std::optional<std::int64_t> IdByHash(pqxx::work& work, const std::string& hash) {
    auto rows = work.exec_params("SELECT id FROM runs WHERE demo_hash = $1", hash);
    if (rows.empty()) return std::nullopt;
    return rows[0][0].as<std::int64_t>();
  }

  ConnectionPool pool_;
};

}  // namespace

// Throws if the database cannot be reached, and leaves the schema alone: calling Migrate is up to
// the caller.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url) {
  return std::make_unique<PostgresStore>(url);
}

}  // namespace scores
