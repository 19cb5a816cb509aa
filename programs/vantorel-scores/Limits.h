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
// Combining marks on one letter: enough for any script's accents and vowel
// signs, too few to pile a name into a smear over its neighbours.
constexpr std::size_t maxMarksPerLetter = 4;
constexpr int defaultSubmissionsPerMinute = 30;
// Rate buckets kept for this many addresses at most; the oldest are dropped first.
constexpr std::size_t maxTrackedAddresses = 100000;

// Sessions. Play must begin within this time of the session's issue: the
// page and the desktop game take a session just before the game starts, so a
// slow page load on a poor connection fits with room to spare, while a seed
// known in advance gives a cheater little time to search it for a lucky
// game. Once begun, a visit may last as long as the player likes.
constexpr std::chrono::minutes sessionLifetime{5};
// What the session rules allow the player's clock against the server's: the
// demo's clock counts from the game's first reading, a little after the
// session's answer reached it, and machines' clocks drift apart by parts in
// ten thousand over an hour.
constexpr std::chrono::seconds sessionClockAllowance{5};
constexpr std::size_t maxSessionTokenBytes = 128;
// Sessions all addresses together may take a minute; past it, 503. Each is a
// row until a day after it expires, so this bounds the table's growth by a
// flood from many addresses (a million rows a day at most).
constexpr int maxSessionsPerMinute = 600;
// Unused sessions are forgotten this long after they expire.
constexpr std::chrono::hours unusedSessionKept{24};
// A demo names at most this round, the most a demo may hold.
constexpr std::int64_t maxRoundNumber = 100000;
// The rows `moderate list` shows besides the held ones.
constexpr int moderationListRows = 50;

// The queue: runs waiting for, or in, verification.
constexpr std::int64_t maxQueuedRuns = 200;
constexpr int retryAfterSeconds = 30;

// The table.
constexpr int defaultTopLimit = 10;
constexpr int maxTopLimit = 100;
constexpr int tablePageRows = 100;
// Runs from before sessions shown below the table.
constexpr int earlierPageRows = 10;
constexpr std::chrono::milliseconds tableCacheTime{1000};

// Connections. Each deadline is for the whole of its part, however slowly it
// trickles in; the wait for a kept-alive connection's next request is part
// of that request's head.
constexpr std::chrono::seconds headDeadline{10};
constexpr std::chrono::seconds bodyDeadline{20};
constexpr std::chrono::seconds responseWriteDeadline{10};
// After an answer that ends a connection, what the client still sends is read
// and dropped for this long, so its unread bytes do not reset the answer away.
constexpr std::chrono::milliseconds closingLinger{1000};
constexpr std::size_t closingLingerBytes = maxDrainedBytes;
// The request line and every header together.
constexpr std::size_t maxHeadBytes = 16 * 1024;
constexpr std::size_t maxTargetBytes = 4 * 1024;
constexpr std::size_t maxHeaderLines = 64;
constexpr std::size_t maxConnections = 4096;
// Per IPv4 address or IPv6 /64; a trusted proxy is held only to the total.
constexpr std::size_t maxConnectionsPerAddress = 64;
// Threads that wait for the network, and threads that run handlers (which may
// wait for the database).
constexpr int networkThreads = 2;
constexpr int handlerThreads = 16;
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
// A child still using the processor at its wall time (a busy machine) may run
// on to this many times it; one that waits is ended at the wall time.
constexpr std::int64_t childBusyWallFactor = 10;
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

// A rejected run's row and reason are kept this long for its submitter to
// read; its demo is deleted with the verdict.
constexpr std::chrono::hours rejectedRunKept{24 * 7};
constexpr std::chrono::minutes storageSweep{10};

// CPU seconds of verification one address may start in a minute; each demo
// costs what its frames allow its child (CpuSecondsFor).
constexpr std::int64_t cpuSecondsPerAddressMinute = 180;

// Verification folders live under one folder per server process, locked
// while it runs, so a server starting finds those of a dead one.
constexpr const char* scratchPrefix = "vantorel-verify-";

// JSON read from the child or a client.
constexpr int maxJsonDepth = 32;

// The command-line client.
constexpr std::chrono::milliseconds submitPoll{250};
constexpr std::chrono::seconds submitPatience{600};

// The deadlines and allowances that tests would otherwise wait out. The server
// always runs with these defaults; only the test suite changes them.
struct Tunables {
  std::chrono::milliseconds headDeadline = scores::headDeadline;
  std::chrono::milliseconds bodyDeadline = scores::bodyDeadline;
  std::chrono::milliseconds writeDeadline = scores::responseWriteDeadline;
  std::chrono::milliseconds closingLinger = scores::closingLinger;
  std::chrono::milliseconds jobLease = scores::jobLease;
  std::chrono::milliseconds leaseRenewal = scores::leaseRenewal;
  std::chrono::milliseconds rejectedRunKept = scores::rejectedRunKept;
  std::chrono::milliseconds storageSweep = scores::storageSweep;
  std::int64_t cpuSecondsPerAddressMinute = scores::cpuSecondsPerAddressMinute;
  std::size_t connectionsPerAddress = maxConnectionsPerAddress;
};

}  // namespace scores
