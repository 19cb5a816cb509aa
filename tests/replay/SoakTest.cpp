// The soak: a long run of the real game on random keys, Enter restarts and
// focus switches. Under the sanitizer build this is where leaks and memory
// errors of long play show up.
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <string>

#include "tests/replay/ToolRun.h"

namespace {

using replaytest::ReadFile;
using replaytest::RunTool;
using replaytest::Scratch;

// The number written right after `label` in the report, -1 when there is none.
int NumberAfter(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  std::size_t end = at + label.size();
  while (end < report.size() && std::isdigit(static_cast<unsigned char>(report[end]))) ++end;
  return end > at + label.size() ? std::stoi(report.substr(at + label.size(), end - at - label.size())) : -1;
}

// The number written right before `label`, -1 when there is none.
int NumberBefore(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  std::size_t start = at;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(report[start - 1]))) --start;
  return start < at ? std::stoi(report.substr(start, at - start)) : -1;
}

TEST(SoakTest, TwentyThousandFrames_KeepTheSpriteListBoundedAndCloseCleanly) {
  Scratch dir;
  // Starts 300 seconds before the tick count wraps, which it does about a
  // third of the way in.
  replaytest::ToolResult result =
      RunTool({"--soak", "2024", "--start-tick", "4294667296", "--frames", "20000", "--max-sprites", "500"},
              dir.path());
  std::cout << result.out;
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("20000 of 20000 frames"), std::string::npos);

  const int maxSprites = NumberAfter(result.out, "maximum sprites: ");
  EXPECT_GT(maxSprites, 6);
  EXPECT_LE(maxSprites, 500);
  RecordProperty("maximum_sprites", maxSprites);
  // The random keys really played: rounds began and ended, and the window
  // lost the focus now and then.
  EXPECT_GT(NumberBefore(result.out, " started"), 1);
  EXPECT_GT(NumberBefore(result.out, " lost"), 0);
  EXPECT_GT(NumberBefore(result.out, " back to attract mode"), 0);
  EXPECT_GT(NumberAfter(result.out, "focus switches: "), 0);
  EXPECT_EQ(ReadFile(dir / "HiScores.dat").size(), 25u);
}

TEST(SoakTest, SameSeed_ReplaysTheSameGame) {
  Scratch first, second, otherSeed;
  for (auto [dir, seed] : {std::pair{&first, "11"}, {&second, "11"}, {&otherSeed, "12"}}) {
    replaytest::ToolResult result =
        RunTool({"--soak", seed, "--frames", "1500", "--dump", "dump.jsonl"}, dir->path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  const std::string dump = ReadFile(first / "dump.jsonl");
  EXPECT_EQ(dump, ReadFile(second / "dump.jsonl"));
  EXPECT_NE(dump, ReadFile(otherSeed / "dump.jsonl"));
}

TEST(SoakTest, TooManySprites_FailsTheSoak) {
  Scratch dir;
  // Attract mode alone has six aliens.
  replaytest::ToolResult result =
      RunTool({"--soak", "3", "--frames", "100", "--max-sprites", "5"}, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("6 sprites after frame 1, more than 5"), std::string::npos) << result.err;
}

}  // namespace
