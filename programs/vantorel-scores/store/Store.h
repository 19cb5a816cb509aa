#pragma once
// Where the runs and the verification queue live. SQLite and PostgreSQL sit
// behind this interface; the same test suite runs against both.
#include <cstdint>
#include <functional>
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
  // The session it was played in; empty for practice and for earlier runs.
  std::string session;
  // The round it puts forward (from 1), once verified; 0 for practice.
  std::int64_t roundNo = 0;
  // Each finished round's facts as the replay gave them (score, first and
  // last frame, the plausibility figures): a JSON array, or empty.
  std::string roundFacts;
  // Stored before sessions existed, when the player's clock chose the seed.
  bool earlier = false;
  // Its round's row in the table: "listed", "held", "hidden", or empty.
  std::string entryState;
  // The row's place in the table while it is listed, else 0.
  std::int64_t rank = 0;
};

// A game the server chose the seed of.
struct Session {
  std::string id;
  std::int64_t seed = 0;
  std::int64_t issuedMs = 0;
  std::int64_t expiresMs = 0;
  // Not empty once a moderator took its game off the table.
  std::string closedReason;
};

// A row of the table: one round of one session.
struct Entry {
  std::int64_t id = 0;
  std::int64_t runId = 0;
  std::string session;
  std::int64_t roundNo = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t listedMs = 0;
  std::string state;  // "listed", "held" or "hidden"
  bool banned = false;
};

struct NewRun {
  std::string name;
  std::string demoHash;
  std::string demo;
  std::int64_t claimedFrames = 0;
  std::string session;
  // 0: the last finished round.
  std::int64_t roundAsked = 0;
  // When it arrived, by the server's clock.
  std::int64_t arrivedMs = 0;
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
  std::string session;
  std::int64_t roundAsked = 0;
  std::int64_t arrivedMs = 0;
};

struct Verdict {
  bool verified = false;
  std::int64_t score = 0;
  std::vector<std::int64_t> rounds;
  std::int64_t frames = 0;
  std::string game;
  std::string reason;
  // What the replay read: the header's session, the seed the game's start
  // actually took (-1 when the tool did not say), the span of its clock and
  // the pacing rule's verdict.
  std::string session;
  std::int64_t seed = -1;
  std::int64_t startTick = -1;
  std::int64_t spanMs = -1;
  std::string pacingVerdict;
  bool pacingKnown = false;
  std::string roundFacts;
  // The round put forward, from 1.
  std::int64_t roundNo = 0;
};

// How a session's verified run is finished, decided under a lock on its
// session so two demos of one game are judged one after the other.
struct FinishRules {
  // A round that would enter the top this many rows is held for review; 0: none.
  int holdTop = 0;
  // Why `later` cannot be the same game as `earlier` (both demos), or "".
  std::function<std::string(const std::string& earlier, const std::string& later)> disagreement;
};

struct ModerationResult {
  bool done = false;
  std::string message;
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
  // Listed rows whose name is not banned, best first, earliest first among equals.
  virtual std::vector<Entry> Top(int limit) = 0;
  // Verified runs stored before sessions, best first.
  virtual std::vector<Run> EarlierRuns(int limit) = 0;

  // The key that signs session tokens: the stored one, or `fresh` stored now
  // when there is none yet (servers starting together agree on one).
  virtual std::string SessionKey(const std::string& fresh) = 0;
  virtual void AddSession(const Session& session) = 0;
  virtual std::optional<Session> FindSession(const std::string& id) = 0;
  virtual bool NameBanned(const std::string& name) = 0;
  // Sessions that expired before the time given and no run names.
  virtual std::int64_t DeleteUnusedSessionsBefore(std::int64_t expiresMs) = 0;

  // Moderation; each action is written to the audit table with its reason.
  // The rows held for review, then the most recent others.
  virtual std::vector<Entry> Entries(int recent) = 0;
  // action: "hide", "restore", "approve" (id is a row's), "ban", "unban" (a name).
  virtual ModerationResult Moderate(const std::string& action, const std::string& target,
                                    const std::string& reason) = 0;

  // Jobs are handed out by turn. A new run's turn is one past its submitter's
  // last in the queue, and no earlier than the queue's first: a submitter
  // with nothing queued goes next, so one submitter's pile delays another's
  // run by one verification at most.
  virtual std::optional<Job> ClaimJob(std::int64_t leaseMs) = 0;
  virtual void RenewLease(const Job& job, std::int64_t leaseMs) = 0;
  // False when the job was no longer this claim's (its lease ran out and
  // another worker took it). A rejected run's demo is deleted with it.
  // A session's verified run is compared with its session's longest verified
  // demo, and its round becomes a row unless its session has that round
  // already; a closed session's run is rejected.
  virtual bool FinishJob(const Job& job, const Verdict& verdict, const FinishRules& rules) = 0;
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
