// The look-ahead player and the human-like script each record a demo, and
// the real tool verifies both and gives their rounds figures; the script's
// quickest answer is never quicker than its shortest delay, while the
// look-ahead player answers within a few frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/replay/JsonLine.h"
#include "tests/replay/ToolRun.h"
#include "tests/replay/players/HumanLikePlayer.h"

namespace {

using replaytest::Json;

// Runs the players' program from `from`; its exit code.
int RunPlayers(const std::vector<std::string>& arguments, const std::filesystem::path& from) {
  std::vector<std::string> words{VANTOREL_PLAYERS};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(from.c_str()) != 0) _exit(127);
    alarm(replaytest::watchdogSeconds);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The summary of a verified demo; fails the test when it is not in sync.
Json Verified(const std::string& demo, const std::filesystem::path& from) {
  const replaytest::ToolResult result = replaytest::RunTool({"--verify", demo}, from);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return replaytest::ParseJson(result.out).value_or(Json::object());
}

// Every finished round has all its figures, of the right kinds and ranges.
void ExpectFigures(const Json& summary) {
  ASSERT_TRUE(summary.contains("rounds"));
  ASSERT_FALSE(summary["rounds"].empty()) << summary.dump();
  for (const Json& round : summary["rounds"]) {
    ASSERT_TRUE(round.contains("figures")) << round.dump();
    const Json& figures = round["figures"];
    EXPECT_EQ(replaytest::Keys(figures),
              (std::vector<std::string>{"reactionShortest", "reactionMedian", "keyChangesPerSecond",
                                        "fireShare", "livesLost", "aliensMet"}));
    EXPECT_TRUE(figures["reactionShortest"].is_number_unsigned() &&
                figures["reactionMedian"].is_number_unsigned())
        << figures.dump();
    EXPECT_GE(figures["fireShare"].get<double>(), 0.0);
    EXPECT_LE(figures["fireShare"].get<double>(), 1.0);
    EXPECT_GT(figures["keyChangesPerSecond"].get<double>(), 0.0);
    EXPECT_GT(figures["aliensMet"].get<int>(), 0);
  }
}

TEST(Players, RecordDemosTheToolVerifiesAndTellsApartByTheirReactions) {
  replaytest::Scratch folder;
  // Seed 11's look-ahead round, played for the worst from frame 60, ends by frame 330.
  ASSERT_EQ(RunPlayers({"look-ahead", "--seed", "11", "--frames", "400", "--every", "10", "--lose-from", "60",
                        "--record", "ahead.vdemo"},
                       folder.path()),
            0);
  ASSERT_EQ(
      RunPlayers({"human-like", "--seed", "5", "--frames", "3000", "--record", "human.vdemo"}, folder.path()),
      0);

  const Json ahead = Verified("ahead.vdemo", folder.path());
  const Json human = Verified("human.vdemo", folder.path());
  ExpectFigures(ahead);
  ExpectFigures(human);
  for (const Json& round : human["rounds"])
    EXPECT_GE(round["figures"]["reactionShortest"].get<int>(), players::shortestDelay) << round.dump();
  EXPECT_LT(ahead["rounds"][0]["figures"]["reactionShortest"].get<int>(), players::shortestDelay)
      << ahead.dump();
}

}  // namespace
