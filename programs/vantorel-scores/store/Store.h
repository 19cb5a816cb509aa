#pragma once
// Where the runs and the verification queue live. SQLite and PostgreSQL sit
// behind this interface; the same test suite runs against both.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scores {

enum class RunStatus { Queued, Verifying, Verified, Rejected };

struct Run {
  std::int64_t id = 0;
  std::string name;
  RunStatus status = RunStatus::Queued;
  std::int64_t submittedMs = 0;
  // Set once verified.
  std::int64_t score = 0;
  std::vector<std::int64_t> rounds;
  std::int64_t frames = 0;
  std::string game;
  std::int64_t finishedMs = 0;
  // Set once rejected.
  std::string reason;
};

struct NewRun {
  std::string name;
  std::string demoHash;
  std::string demo;
  std::int64_t claimedFrames = 0;
  // Whom the queue takes turns between (an address or /64); forgotten with the verdict.
  std::string submitter;
};

enum class AddOutcome { Added, Existing, QueueFull };

struct AddResult {
  AddOutcome outcome = AddOutcome::Added;
  std::int64_t id = 0;
};

// A queued run handed to one worker. The claim number tells a late finish by a
// worker whose lease ran out from the finish of the worker that owns it now.
struct Job {
  std::int64_t runId = 0;
  std::int64_t claim = 0;
  std::int64_t claimedFrames = 0;
  std::string demo;
};

struct Verdict {
  bool verified = false;
  std::int64_t score = 0;
  std::vector<std::int64_t> rounds;
  std::int64_t frames = 0;
  std::string game;
  std::string reason;
};

class Store {
 public:
  virtual ~Store() = default;

  // Brings the schema to the newest migration; run once at start.
  virtual void Migrate() = 0;
  // Jobs left claimed by a server that died are queued again. Only safe when
  // this process is the database's only server (SQLite); shared databases
  // wait for the lease instead.
  virtual void RequeueAbandoned() = 0;

  // The run is stored and queued before this returns. The same demo (by hash)
  // gives the run it already has; a full queue refuses new ones.
  virtual AddResult AddRun(const NewRun& run, std::int64_t queueBound) = 0;
  virtual std::optional<Run> FindRun(std::int64_t id) = 0;
  virtual std::optional<std::string> Demo(std::int64_t id) = 0;
  // Verified runs, best first, earliest first among equals.
  virtual std::vector<Run> Top(int limit) = 0;

  // Jobs are handed out by turn. A new run's turn is one past its submitter's
  // last in the queue, and no earlier than the queue's first: a submitter
  // with nothing queued goes next, so one submitter's pile delays another's
  // run by one verification at most.
  virtual std::optional<Job> ClaimJob(std::int64_t leaseMs) = 0;
  virtual void RenewLease(const Job& job, std::int64_t leaseMs) = 0;
  // False when the job was no longer this claim's (its lease ran out and
  // another worker took it). A rejected run's demo is deleted with it.
  virtual bool FinishJob(const Job& job, const Verdict& verdict) = 0;
  // The job goes back to the queue unfinished (the server is stopping).
  virtual void ReleaseJob(const Job& job) = 0;
  // Deletes rejected runs whose verdict is older than the time given.
  virtual std::int64_t DeleteRejectedBefore(std::int64_t finishedMs) = 0;

  // Answers a trivial query; throws when the database is unreachable.
  virtual void Ping() = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://"). Throws
// std::runtime_error with a one-line reason when the URL is unknown or the
// database cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& url);

std::int64_t NowMs();
std::string StatusName(RunStatus status);

}  // namespace scores
