/*
 * Runs real shell scripts through RunChild to check its limits and what it captures, then checks
 * how ReadVerdict turns a finished child into a verdict with a reason. Shell and Limits supply the
 * command line and roomy limits, so a test tightens just the limit it is about. The verdict table
 * starts no process: it fills in ChildResult by hand. The tests of time limits run on the real
 * clock, so their bounds are wide.
 */
#include "programs/vantorel-scores/verify/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "programs/vantorel-scores/verify/Verdict.h"

namespace scores {
namespace {

// The defaults of 10 s wall time and 10 s CPU time lie far beyond what a quick script needs, so a
// test reaches a limit by lowering it. The address space is 2^30 bytes, and outputCap counts bytes
// for each stream separately. busyWallTime keeps the default of ChildLimits.
ChildLimits Limits(std::chrono::milliseconds wall = std::chrono::seconds(10), std::int64_t cpu = 10) {
  ChildLimits limits;
  limits.cpuSeconds = cpu;
  limits.wallTime = wall;
  limits.addressSpaceBytes = std::uint64_t{1} << 30;
  limits.openFiles = 16;
  limits.outputCap = 1000;
  return limits;
}

ChildResult Shell(const std::string& script, const ChildLimits& limits = Limits()) {
  return RunChild({"/bin/sh", "-c", script}, std::filesystem::temp_directory_path(), limits);
}

TEST(ChildProcessTest, ExitCodeAndBothStreamsAreCaptured) {
  ChildResult child = Shell("echo out; echo err >&2; exit 3");
  EXPECT_TRUE(child.started);
  EXPECT_EQ(child.exitCode, 3);
  EXPECT_EQ(child.out, "out\n");
  EXPECT_EQ(child.err, "err\n");
}

TEST(ChildProcessTest, HangingChildAndItsChildrenAreKilledAtTheWallTimeout) {
  auto start = std::chrono::steady_clock::now();
  // The grandchild holds the pipes open; killing the group must end it too.
  ChildResult child = Shell("sleep 30 & sleep 30", Limits(std::chrono::milliseconds(300)));
  EXPECT_TRUE(child.timedOut);
  // The bound lies between the 300 ms limit and the 30 s sleeps, so waiting for the grandchild to
  // let go of the pipes would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ChildProcessTest, ChildThatClosesItsOutputStillTimesOut) {
  // The shell closes both of its outputs and lives on, so the end of output arrives long before
  // the end of the child. Taking the one for the other would lose the timeout.
  ChildResult child = Shell("exec >&- 2>&-; sleep 30", Limits(std::chrono::milliseconds(300)));
  EXPECT_TRUE(child.timedOut);
}

TEST(ChildProcessTest, OutputIsCappedWithoutBlockingTheChild) {
  // Each stream gets 5,000,000 bytes, far more than a pipe holds. The parent has to go on reading
  // after the 1000 bytes it keeps, or head would block and the script would never reach its exit
  // 0.
  ChildResult child = Shell("head -c 5000000 /dev/zero; head -c 5000000 /dev/zero >&2; exit 0");
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out.size(), 1000u);
  EXPECT_EQ(child.err.size(), 1000u);
}

TEST(ChildProcessTest, ChildStillWorkingAtItsWallTimeMayFinishButAWaitingOneMayNot) {
  ChildLimits limits = Limits(std::chrono::milliseconds(100));
  limits.busyWallTime = std::chrono::seconds(20);
  // The loop uses CPU time throughout, so passing the 100 ms wall time does not end it;
  // busyWallTime gives it up to 20 s.
  ChildResult busy = Shell("i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; echo done", limits);
  EXPECT_FALSE(busy.timedOut);
  EXPECT_EQ(busy.out, "done\n");
  auto start = std::chrono::steady_clock::now();
  // A sleeping child uses almost no CPU time, so the same limits stop it early. The 10 s bound
  // below is under both busyWallTime and the sleep, so either of those running its course would
  // show.
  ChildResult waiting = Shell("sleep 30", limits);
  EXPECT_TRUE(waiting.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ChildProcessTest, CpuLimitStopsASpinningChild) {
  // One second of CPU time runs out well before the 20 s of wall time. The child must then show
  // SIGXCPU and not timedOut, because ReadVerdict words the two differently.
  ChildResult child = Shell("while :; do :; done", Limits(std::chrono::seconds(20), 1));
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(child.signal, SIGXCPU);
}

TEST(ChildProcessTest, ChildRunsInItsFolderWithLimitsAndNoCoreDumps) {
  std::string folder = std::filesystem::temp_directory_path() / ("child-test-" + std::to_string(getpid()));
  std::filesystem::create_directory(folder);
  // The expected output is the folder, a core size of 0 and the 16 open files of Limits. ls -A
  // adds nothing, which shows that the child starts in an empty folder, with no hidden files
  // either.
  ChildResult child = RunChild({"/bin/sh", "-c", "pwd; ulimit -c; ulimit -n; ls -A"}, folder, Limits());
  std::filesystem::remove_all(folder);
  EXPECT_EQ(child.out, folder + "\n0\n16\n");
}

TEST(ChildProcessTest, MissingProgramIsReportedAsNotStarted) {
  ChildResult child = RunChild({"/nonexistent/vantorel-replay", "--verify", "x"}, "/", Limits());
  EXPECT_EQ(ReadVerdict(child, 2).reason, "the replay tool could not be started");
}

TEST(VerdictTest, OnlyExitCodeAndSummaryDecide) {
  const std::string good =
      R"({"version":1,"game":"1.0.0","build":"linux","startTick":5,"frames":900,)"
      R"("rounds":[{"score":40,"lives":0,"baseFell":false},{"score":75,"lives":1,"baseFell":true}],)"
      R"("table":[75,40,0,0,0],"checks":{"matched":31,"total":31}})";
  // The first five fields describe the child as it ended, the last two the verdict expected. Rows
  // ended by a signal or a timeout have exit code -1.
  struct Case {
    int exitCode;
    int signal;
    bool timedOut;
    std::string out, err;
    bool verified;
    std::string reason;
  };
  // Exit code, signal and timeout outrank the output: a good summary with exit code 1 is still
  // refused. With exit code 0 the summary must be one line of JSON, a final newline allowed, with
  // all checks matched and at least one round. For a refusal the reason comes from stderr without
  // the program's name, and bytes such as escape and 0xff become question marks.
  const Case cases[] = {
      {0, 0, false, good + "\n", "", true, ""},
      {1, 0, false, good, "vantorel-replay: out of sync at frame 120 (pixels)\n", false,
       "out of sync at frame 120 (pixels)"},
      {2, 0, false, "", "vantorel-replay: byte 17: unknown version\n", false, "byte 17: unknown version"},
      {2, 0, false, "", "", false, "not a demo"},
      {1, 0, false, "", "\x1b[31m\xff evil\n", false, "?[31m? evil"},
      {3, 0, false, good, "", false, "the replay tool failed with exit code 3"},
      {-1, SIGSEGV, false, good, "", false, "the replay tool stopped on signal 11"},
      {-1, SIGXCPU, false, "", "", false, "the replay used up its 2 s of CPU time"},
      {-1, 0, true, good, "", false, "the replay took too long"},
      {0, 0, false, "{not json", "", false, "the replay tool's summary is not JSON"},
      {0, 0, false, good + "\n" + good, "", false, "the replay tool printed more than one line"},
      {0, 0, false, R"({"version":2,"frames":1,"rounds":[],"checks":{"matched":1,"total":1}})", "", false,
       "the replay tool's summary has an unknown version"},
      {0, 0, false, R"({"version":1,"frames":1,"rounds":[{"score":5}],"checks":{"matched":1,"total":2}})", "",
       false, "the replay tool's checks did not all match"},
      {0, 0, false, R"({"version":1,"frames":1,"rounds":[{"lives":1}],"checks":{"matched":1,"total":1}})",
       "", false, "the replay tool's summary has a round without a score"},
      // Each landed bomb costs points: a round below zero is a score like any other.
      {0, 0, false, R"({"version":1,"frames":1,"rounds":[{"score":-5}],"checks":{"matched":1,"total":1}})",
       "", true, ""},
      {0, 0, false, R"({"version":1,"frames":1,"rounds":[],"checks":{"matched":1,"total":1}})", "", false,
       "the demo has no finished round"},
      {0, 0, false, R"({"version":1,"x":)" + std::string(10000, '[') + std::string(10000, ']') + "}", "", false,
       "the replay tool's summary is not JSON"},
  };
  for (const Case& c : cases) {
    ChildResult child;
    child.started = true;
    child.exitCode = c.exitCode;
    child.signal = c.signal;
    child.timedOut = c.timedOut;
    child.out = c.out;
    child.err = c.err;
    // The 2 is the CPU limit in seconds; it appears in the reason for SIGXCPU.
    Verdict verdict = ReadVerdict(child, 2);
    EXPECT_EQ(verdict.verified, c.verified) << c.out << c.err;
    EXPECT_EQ(verdict.reason, c.reason) << c.out << c.err;
  }
  ChildResult shown;
  shown.started = true;
  shown.exitCode = 2;
  shown.err = "vantorel-replay: '/tmp/v-1/run.vdemo': the file is cut short (at byte 4562)\n";
  EXPECT_EQ(ReadVerdict(shown, 2, {"/tmp/v-1/run.vdemo"}).reason, "the file is cut short (at byte 4562)");
  // However long the folder's name, no part of it survives the cut to the reason's length.
  std::string deep = "/tmp/" + std::string(400, 'd') + "/run-1";
  shown.err = "vantorel-replay: cannot open " + deep + "/run.vdemo: gone\n";
  // The folder is a prefix of the file's path. Both are passed, because removing the folder alone
  // would leave /run.vdemo in the reason.
  std::string reason = ReadVerdict(shown, 2, {deep + "/run.vdemo", deep}).reason;
  EXPECT_EQ(reason, "cannot open gone");

  ChildResult child;
  child.started = true;
  child.exitCode = 0;
  child.out = good;
  Verdict verdict = ReadVerdict(child, 2);
  // 75 is the score of the last round and also the highest; rounds keeps the order of play.
  EXPECT_EQ(verdict.score, 75);
  EXPECT_EQ(verdict.rounds, (std::vector<std::int64_t>{40, 75}));
  EXPECT_EQ(verdict.frames, 900);
  EXPECT_EQ(verdict.game, "1.0.0");
}

}  // namespace
}  // namespace scores
