/*
 * Declares the SQLite implementation of Store. Construction opens the database and sets up the
 * connection but creates no tables; Migrate does that and comes next. Callers on several threads
 * need no lock of their own, since the public methods take mutex_ themselves.
 */
#pragma once
// The embedded store: one SQLite file in WAL mode, one connection shared by the
// server's threads under a lock (SQLite writes one at a time anyway).
#include <mutex>
#include <string>

#include "programs/vantorel-scores/store/Store.h"

// Declared here so that includers do not need sqlite3.h.
struct sqlite3;

namespace scores {

class SqliteStore : public Store {
 public:
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void Migrate() override;
  void RequeueAbandoned() override;
  AddResult AddRun(const NewRun& run, std::int64_t queueBound) override;
  std::optional<Run> FindRun(std::int64_t id) override;
  std::optional<std::string> Demo(std::int64_t id) override;
  std::vector<Entry> Top(int limit) override;
  std::vector<Run> EarlierRuns(int limit) override;
  std::string SessionKey(const std::string& fresh) override;
  void AddSession(const Session& session) override;
  std::optional<Session> FindSession(const std::string& id) override;
  bool NameBanned(const std::string& name) override;
  std::int64_t DeleteUnusedSessionsBefore(std::int64_t expiresMs) override;
  std::vector<Entry> Entries(int recent) override;
  ModerationResult Moderate(const std::string& action, const std::string& target,
                            const std::string& reason) override;
  std::optional<Job> ClaimJob(std::int64_t leaseMs) override;
  void RenewLease(const Job& job, std::int64_t leaseMs) override;
  bool FinishJob(const Job& job, const Verdict& verdict, const FinishRules& rules) override;
  void ReleaseJob(const Job& job) override;
  std::int64_t DeleteRejectedBefore(std::int64_t finishedMs) override;
  void Ping() override;

 private:
  // These three do not lock: call them with mutex_ held, or from the constructor, before other
  // threads can know the object.
  void Execute(const std::string& sql);
  std::optional<std::int64_t> IdByHash(const std::string& hash);
  void Log(const std::string& action, const std::string& target, const std::string& reason);

  std::mutex mutex_;
  // Owned: closed by the destructor, which is why copying is deleted; two owners would close it
  // twice.
  sqlite3* db_ = nullptr;
};

}  // namespace scores
