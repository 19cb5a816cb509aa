#pragma once
// Runs a program as a child with resource limits, in a folder of its own, with a
// wall-clock timeout and its output captured up to a cap. No shell is involved.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace scores {

struct ChildLimits {
  std::int64_t cpuSeconds = 1;
  std::chrono::milliseconds wallTime{1000};
  // Past wallTime a child that is still using the processor (one starved by a
  // busy machine, not one that waits) is given more time, up to this, so
  // that load alone never rejects a demo; its CPU limit still holds.
  std::chrono::milliseconds busyWallTime{0};
  std::uint64_t addressSpaceBytes = 0;
  std::uint64_t openFiles = 0;
  std::size_t outputCap = 0;
};

struct ChildResult {
  bool started = false;
  bool timedOut = false;
  // Killed because `stop` was set, not for anything it did.
  bool cancelled = false;
  // The exit code when the child exited, else -1.
  int exitCode = -1;
  // The signal that ended it, else 0.
  int signal = 0;
  std::string out;
  std::string err;
};

// `environment` replaces the server's own when not empty ("NAME=value" each).
// The child is killed as soon as `stop` is set.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& workDir, const ChildLimits& limits,
                     const std::vector<std::string>& environment = {},
                     const std::atomic<bool>* stop = nullptr);

}  // namespace scores
