/*
 * Worker threads each claim a job from the store, replay its demo in a child process, judge the
 * result and record the verdict. Jobs under way sit in running_, from which another thread renews
 * their leases, while one more deletes old rejected runs and unused sessions. mutex_ guards
 * running_, stopping_ and wakeups_, and the threads do their timed waiting in WaitFor, so one
 * notify reaches them all.
 */
#include "programs/vantorel-scores/verify/Pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/verify/ChildProcess.h"
#include "programs/vantorel-scores/verify/DemoClaims.h"
#include "programs/vantorel-scores/session/SessionTokens.h"
#include "programs/vantorel-scores/verify/SameGame.h"
#include "programs/vantorel-scores/verify/SessionRules.h"
#include "programs/vantorel-scores/verify/Verdict.h"

extern char** environ;

namespace scores {

// A worker count of 0 becomes 1, since a pool without workers would never take a job.
Pool::Pool(Store& store, std::string replayTool, unsigned workers, const Tunables& tunables, TableRules rules,
           std::function<void()> onVerdict)
    : store_(store),
      replayTool_(std::move(replayTool)),
      workerCount_(std::max(1u, workers)),
      tunables_(tunables),
      rules_(std::move(rules)),
      onVerdict_(std::move(onVerdict)) {}

Pool::~Pool() { Stop(); }

void Pool::Start() {
  for (unsigned i = 0; i < workerCount_; ++i) threads_.emplace_back([this] { Work(); });
  threads_.emplace_back([this] { RenewLeases(); });
  threads_.emplace_back([this] { SweepRejected(); });
}

// stopping_ is set before the children are killed, so a worker whose child was cut short finds it
// and does not claim the job it has just released. Clearing threads_ lets the destructor call this
// again after an explicit Stop.
void Pool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // RunChild is handed this flag and checks it between short waits, so the joins below do not last
  // as long as a replay.
  killChildren_ = true;
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void Pool::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  // All: the lease renewer waits on the same condition and must not take the wake-up.
  wake_.notify_all();
}

// False once stopping.
bool Pool::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  // Comparing with the count at the start of the wait tells a real Wake from a spurious wake-up,
  // which goes back to waiting.
  std::uint64_t seen = wakeups_;
  wake_.wait_for(lock, time, [&] { return stopping_ || wakeups_ != seen; });
  return !stopping_;
}

void Pool::Work() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    std::optional<Job> job;
    try {
      job = store_.ClaimJob(tunables_.jobLease.count());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vantorel-scores: cannot take a job from the queue: %s\n", error.what());
    }
    // A failed claim lands here too, so a database that is down is retried after idlePoll instead
    // of in a tight loop.
    if (!job) {
      if (!WaitFor(idlePoll)) return;
      continue;
    }
    {
      // Entered before the replay starts, so that the lease is renewed however long the child
      // takes.
      std::lock_guard lock(mutex_);
      running_[job->runId] = *job;
    }
    Verify(*job);
    // The entry goes whether or not a verdict was recorded; a job left unfinished is then no
    // longer renewed and its lease can run out.
    std::lock_guard lock(mutex_);
    running_.erase(job->runId);
  }
}

void Pool::RenewLeases() {
  while (WaitFor(tunables_.leaseRenewal)) {
    std::vector<Job> jobs;
    {
      // The jobs are copied so that no database call is made under mutex_, which would hold up the
      // workers. Only the run and its claim are filled in; the demo is left out.
      std::lock_guard lock(mutex_);
      for (const auto& [id, job] : running_) jobs.push_back(Job{job.runId, job.claim, 0, {}, {}, 0, 0});
    }
    for (const Job& job : jobs) {
      try {
        store_.RenewLease(job, tunables_.jobLease.count());
      } catch (const std::exception& error) {
        std::fprintf(stderr, "vantorel-scores: cannot renew a job's lease: %s\n", error.what());
      }
    }
  }
}

void Pool::SweepRejected() {
  // The first sweep comes at once, the next after storageSweep or an earlier Wake.
  do {
    try {
      store_.DeleteRejectedBefore(NowMs() - tunables_.rejectedRunKept.count());
      store_.DeleteUnusedSessionsBefore(NowMs() - std::chrono::milliseconds(unusedSessionKept).count());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vantorel-scores: cannot delete old rejected runs: %s\n", error.what());
    }
  } while (WaitFor(tunables_.storageSweep));
}

namespace {

// The server's environment, with the child's temporary folder its own.
std::vector<std::string> ChildEnvironment(const std::string& tempDir) {
  // An inherited TMPDIR is left out before the new one is added, as with two entries it would be
  // up to the child which one counts.
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("TMPDIR=")) environment.emplace_back(*variable);
  environment.push_back("TMPDIR=" + tempDir);
  return environment;
}

}  // namespace

void Pool::Verify(const Job& job) {
  std::int64_t cpuSeconds = CpuSecondsFor(job.claimedFrames);
  Verdict verdict;
  {
    // Lives until the end of this block, so the folder is gone on every way out and before the
    // verdict is recorded.
    Scratch scratch(scratch_);
    if (!scratch.Prepare(job.demo)) {
      // The job stays claimed; its lease runs out and a worker tries again.
      std::fprintf(stderr, "vantorel-scores: cannot make a scratch folder for run %lld\n",
                   static_cast<long long>(job.runId));
      return;
    }
    ChildLimits limits;
    limits.cpuSeconds = cpuSeconds;
    limits.wallTime = std::chrono::seconds(cpuSeconds * childWallSecondsPerCpuSecond + childWallExtraSeconds);
    limits.busyWallTime = limits.wallTime * childBusyWallFactor;
    limits.addressSpaceBytes = childAddressSpaceBytes;
    limits.openFiles = childOpenFiles;
    limits.outputCap = childOutputCap;
    // The demo is named relative to the child's folder, so no server path can reach its words.
    ChildResult child = RunChild({replayTool_, "--verify", "../run.vdemo"}, scratch.WorkDir(), limits,
                                 ChildEnvironment(scratch.TempDir()), &killChildren_);
    // A cancelled child says nothing about the demo, so no verdict is made and the job is handed
    // back.
    if (child.cancelled) {
      try {
        store_.ReleaseJob(job);
      } catch (const std::exception& error) {
        // Its lease runs out and a server takes it again.
        std::fprintf(stderr, "vantorel-scores: cannot put run %lld back in the queue: %s\n",
                     static_cast<long long>(job.runId), error.what());
      }
      return;
    }
    verdict = ReadVerdict(child, cpuSeconds, {scratch.DemoPath(), "../run.vdemo", scratch.Root(), scratch_.Root()});
  }
  try {
    RuleFacts facts{rules_.toolVersion, job.roundAsked, job.arrivedMs, std::nullopt, ""};
    if (!job.session.empty()) {
      facts.session = store_.FindSession(job.session);
      // A session the store does not know still gets an entry, marked by -1, so the rules can tell
      // it from a job that named no session, where facts.session stays empty.
      if (!facts.session) facts.session = Session{job.session, -1, 0, 0, ""};
    }
    if (!verdict.session.empty()) {
      auto named = rules_.tokens ? rules_.tokens->Check(verdict.session) : std::nullopt;
      // "?" stands for a token that did not pass the check, or could not be checked without
      // rules_.tokens; an empty replaySession means that the replay named none.
      facts.replaySession = named ? named->id : "?";
    }
    verdict = ApplySessionRules(std::move(verdict), facts);
    FinishRules finish{rules_.holdTop, [](const std::string& earlier, const std::string& later) {
                         return Disagreement(earlier, later);
                       }};
    // onVerdict_ is called only when FinishJob reports true.
    if (store_.FinishJob(job, verdict, finish) && onVerdict_) onVerdict_();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantorel-scores: cannot record the verdict on run %lld: %s\n",
                 static_cast<long long>(job.runId), error.what());
  }
}

}  // namespace scores
