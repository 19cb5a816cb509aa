#include "programs/vantorel-scores/verify/Pool.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/verify/ChildProcess.h"
#include "programs/vantorel-scores/verify/DemoClaims.h"
#include "programs/vantorel-scores/verify/Verdict.h"

namespace scores {

namespace {

// A private folder per verification: the demo beside an empty working folder
// for the child. Removed, with anything the child left, when done.
class Scratch {
 public:
  Scratch() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = (error ? std::filesystem::path("/tmp") : base) / "vantorel-verify-XXXXXX";
    if (mkdtemp(pattern.data())) root_ = pattern;
  }
  ~Scratch() {
    std::error_code error;
    if (!root_.empty()) std::filesystem::remove_all(root_, error);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool Prepare(const std::string& demo) {
    if (root_.empty()) return false;
    std::error_code error;
    if (!std::filesystem::create_directory(WorkDir(), error)) return false;
    std::ofstream file(DemoPath(), std::ios::binary);
    file.write(demo.data(), static_cast<std::streamsize>(demo.size()));
    return static_cast<bool>(file.flush());
  }
  std::string DemoPath() const { return root_ / "run.vdemo"; }
  std::string WorkDir() const { return root_ / "work"; }

 private:
  std::filesystem::path root_;
};

}  // namespace

Pool::Pool(Store& store, std::string replayTool, unsigned workers, std::function<void()> onVerdict)
    : store_(store),
      replayTool_(std::move(replayTool)),
      workerCount_(std::max(1u, workers)),
      onVerdict_(std::move(onVerdict)) {}

Pool::~Pool() { Stop(); }

void Pool::Start() {
  for (unsigned i = 0; i < workerCount_; ++i) threads_.emplace_back([this] { Work(); });
  threads_.emplace_back([this] { RenewLeases(); });
}

void Pool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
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
      job = store_.ClaimJob(jobLease.count());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vantorel-scores: cannot take a job from the queue: %s\n", error.what());
    }
    if (!job) {
      if (!WaitFor(idlePoll)) return;
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      running_[job->runId] = *job;
    }
    Verify(*job);
    std::lock_guard lock(mutex_);
    running_.erase(job->runId);
  }
}

void Pool::RenewLeases() {
  while (WaitFor(leaseRenewal)) {
    std::vector<Job> jobs;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [id, job] : running_) jobs.push_back(Job{job.runId, job.claim, 0, {}});
    }
    for (const Job& job : jobs) {
      try {
        store_.RenewLease(job, jobLease.count());
      } catch (const std::exception& error) {
        std::fprintf(stderr, "vantorel-scores: cannot renew a job's lease: %s\n", error.what());
      }
    }
  }
}

void Pool::Verify(const Job& job) {
  std::int64_t cpuSeconds = CpuSecondsFor(job.claimedFrames);
  Verdict verdict;
  {
    Scratch scratch;
    if (!scratch.Prepare(job.demo)) {
      // The job stays claimed; its lease runs out and a worker tries again.
      std::fprintf(stderr, "vantorel-scores: cannot make a scratch folder for run %lld\n",
                   static_cast<long long>(job.runId));
      return;
    }
    ChildLimits limits;
    limits.cpuSeconds = cpuSeconds;
    limits.wallTime = std::chrono::seconds(cpuSeconds * childWallSecondsPerCpuSecond + childWallExtraSeconds);
    limits.addressSpaceBytes = childAddressSpaceBytes;
    limits.openFiles = childOpenFiles;
    limits.outputCap = childOutputCap;
    ChildResult child = RunChild({replayTool_, "--verify", scratch.DemoPath()}, scratch.WorkDir(), limits);
    verdict = ReadVerdict(child, cpuSeconds, scratch.DemoPath());
  }
  try {
    if (store_.FinishJob(job, verdict) && onVerdict_) onVerdict_();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantorel-scores: cannot record the verdict on run %lld: %s\n",
                 static_cast<long long>(job.runId), error.what());
  }
}

}  // namespace scores
