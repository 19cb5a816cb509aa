// A process killed while it saves the high scores never leaves a cut table:
// "HiScores.dat" is always one whole table, the one before or the one after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The two tables SaveLoop alternates, as their files.
const std::string firstTable = "0050000400003000020000010";
const std::string secondTable = "999991234500000-0005-9999";

// Runs SaveLoop in `directory`; returns its pid and the read end of its stdout.
pid_t StartSaveLoop(const fs::path& directory, int* output) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0 || dup2(pipeEnds[1], STDOUT_FILENO) < 0) _exit(126);
    execl(SAVE_LOOP_PROGRAM, SAVE_LOOP_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  *output = pipeEnds[0];
  return pid;
}

// Waits for the "ready" line, which follows the first complete save.
bool WaitUntilReady(int output) {
  std::string seen;
  pollfd wait{output, POLLIN, 0};
  while (seen.find("ready\n") == std::string::npos) {
    if (poll(&wait, 1, 10'000) != 1) return false;
    char buffer[16];
    ssize_t n = read(output, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(CrashSafety, KilledWhileSaving_LeavesOneWholeTableOldOrNew) {
  const testsupport::ScratchFolder scratch;
  const fs::path& directory = scratch.path();
  testsupport::WriteFile(directory / "HiScores.dat", firstTable);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Several saves long, so the kills fall at every step of a save.
  std::uniform_int_distribution<int> delayMicroseconds(0, 15'000);
  int firstSeen = 0;
  int secondSeen = 0;

  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", random seed " << seed);
    int output = -1;
    const pid_t pid = StartSaveLoop(directory, &output);
    ASSERT_GT(pid, 0);
    const bool ready = WaitUntilReady(output);
    if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(output);
    ASSERT_TRUE(ready) << "SaveLoop never finished its first save";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "SaveLoop ended by itself (a save failed), status " << status;

    const std::string stored = testsupport::ReadFile(directory / "HiScores.dat");
    if (stored == firstTable) {
      ++firstSeen;
    } else if (stored == secondTable) {
      ++secondSeen;
    } else {
      FAIL() << "HiScores.dat holds \"" << stored << "\" (" << stored.size() << " bytes)";
    }
  }
  // Both tables were stored at some point, so the kills did land among the saves.
  EXPECT_GT(firstSeen, 0);
  EXPECT_GT(secondSeen, 0);
}

}  // namespace
