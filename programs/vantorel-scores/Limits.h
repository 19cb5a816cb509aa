#pragma once
// Every limit the score table enforces, in one place.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace scores {

// Submissions.
constexpr std::size_t maxDemoBytes = 1 << 20;
// A body up to this size is read to its end before it is refused, so the client sees the answer.
constexpr std::size_t maxDrainedBytes = 2 * maxDemoBytes;
constexpr std::size_t minNameCodePoints = 1;
constexpr std::size_t maxNameCodePoints = 16;
// The raw query value may carry percent-escapes and spaces around the name.
constexpr std::size_t maxNameBytes = 256;
constexpr int defaultSubmissionsPerMinute = 30;
// Rate buckets kept for this many addresses at most; the oldest are dropped first.
constexpr std::size_t maxTrackedAddresses = 100000;

// The queue: runs waiting for, or in, verification.
constexpr std::int64_t maxQueuedRuns = 200;
constexpr int retryAfterSeconds = 30;

// The table.
constexpr int defaultTopLimit = 10;
constexpr int maxTopLimit = 100;
constexpr int tablePageRows = 100;
constexpr std::chrono::milliseconds tableCacheTime{1000};

// Connections.
constexpr std::chrono::seconds bodyReadTimeout{5};
// The whole of a demo's body, however it trickles in.
constexpr std::chrono::seconds bodyDeadline{20};
constexpr std::chrono::seconds responseWriteTimeout{5};
constexpr int httpThreads = 128;
constexpr int listenBacklog = 1024;
constexpr std::size_t keepAliveRequests = 1000;

// Verification. A demo's claimed length only scales the child's CPU time, and
// only between these bounds, so a false claim buys at most the upper one.
constexpr std::int64_t framesPerSecondOfPlay = 30;
// The replay tool verifies far faster than real time; this leaves room for a
// slow or busy machine.
constexpr std::int64_t minVerifySpeedup = 20;
constexpr std::int64_t minChildCpuSeconds = 2;
constexpr std::int64_t maxChildCpuSeconds = 60;
constexpr std::int64_t childWallSecondsPerCpuSecond = 2;
constexpr std::int64_t childWallExtraSeconds = 5;
constexpr std::uint64_t childAddressSpaceBytes = std::uint64_t{2} << 30;
constexpr std::uint64_t childOpenFiles = 64;
constexpr std::size_t childOutputCap = 64 * 1024;
// What the verdict quotes from the child's stderr.
constexpr std::size_t maxReasonBytes = 300;

// A claimed job is the worker's while its lease runs; the worker renews it while
// the child runs, so only a dead worker's jobs expire and are claimed again.
constexpr std::chrono::seconds jobLease{30};
constexpr std::chrono::seconds leaseRenewal{10};
constexpr std::chrono::milliseconds idlePoll{200};

// JSON read from the child or a client.
constexpr int maxJsonDepth = 32;

// The command-line client.
constexpr std::chrono::milliseconds submitPoll{250};
constexpr std::chrono::seconds submitPatience{600};

}  // namespace scores
