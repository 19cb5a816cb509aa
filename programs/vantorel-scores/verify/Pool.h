#pragma once
// Workers, as many as the cores, that take jobs from the database's queue and
// verify each in a child process of the replay tool.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/store/Store.h"
#include "programs/vantorel-scores/verify/Scratch.h"

namespace scores {

class SessionTokens;

// What a verified replay is judged by besides itself.
struct TableRules {
  // The game's version the replay tool plays.
  std::string toolVersion;
  // Reads the sessions named in the replays' summaries.
  const SessionTokens* tokens = nullptr;
  int holdTop = 0;
};

class Pool {
 public:
  // onVerdict is called after each verdict is recorded.
  Pool(Store& store, std::string replayTool, unsigned workers, const Tunables& tunables, TableRules rules,
       std::function<void()> onVerdict = {});
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void Start();
  // Ends the children that run and puts their jobs back in the queue.
  void Stop();
  // A run was queued: an idle worker looks now rather than at its next poll.
  void Wake();

 private:
  void Work();
  void RenewLeases();
  void SweepRejected();
  void Verify(const Job& job);
  bool WaitFor(std::chrono::milliseconds time);

  Store& store_;
  std::string replayTool_;
  unsigned workerCount_;
  Tunables tunables_;
  TableRules rules_;
  ScratchSpace scratch_;
  std::atomic<bool> killChildren_{false};
  std::function<void()> onVerdict_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t wakeups_ = 0;
  std::map<std::int64_t, Job> running_;
};

}  // namespace scores
