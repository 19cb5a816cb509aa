// Replays kept from an earlier build: the same start tick and key script must
// still give the same dump and the same HiScores.dat, byte for byte. Any change
// to the random draws, their order, the frame cadence or the rules shows here.
//
// The cases are listed in golden/cases.txt. With VANTOREL_RECORD_GOLDEN=1 the
// test records them afresh into the source tree instead of comparing; do that
// only for a change that is meant to alter the game, and say so in its commit.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/replay/ToolRun.h"

namespace {

using replaytest::ReadFile;
using replaytest::RunTool;
using replaytest::Scratch;

const std::filesystem::path goldenDir = VANTOREL_GOLDEN_DIR;

struct GoldenCase {
  std::string name;
  std::vector<std::string> arguments;
};

std::vector<GoldenCase> ReadCases() {
  std::vector<GoldenCase> cases;
  std::istringstream lines(ReadFile(goldenDir / "cases.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    GoldenCase entry;
    words >> entry.name;
    for (std::string word; words >> word;) entry.arguments.push_back(word);
    cases.push_back(entry);
  }
  return cases;
}

// The dumps are large and repetitive, so they are kept compressed; gzip -n
// leaves the name and time out, so recording twice gives the same file.
std::string Gunzip(const std::filesystem::path& path) {
  std::string text;
  FILE* pipe = popen(("gzip -dc '" + path.string() + "'").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[65536];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  pclose(pipe);
  return text;
}

bool Gzip(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::system(("gzip -9nc '" + from.string() + "' > '" + to.string() + "'").c_str()) == 0;
}

// The first line where two dumps part, for a message a person can act on.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = replaytest::Lines(expected);
  const std::vector<std::string> got = replaytest::Lines(actual);
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i] != got[i])
      return "line " + std::to_string(i + 1) + "\nrecorded: " + want[i] + "\nnow:      " + got[i];
  }
  return "recorded " + std::to_string(want.size()) + " lines, now " + std::to_string(got.size());
}

TEST(GoldenReplayTest, EveryCase_ReplaysByteForByteAsRecorded) {
  const bool record = std::getenv("VANTOREL_RECORD_GOLDEN") != nullptr;
  const std::vector<GoldenCase> cases = ReadCases();
  ASSERT_FALSE(cases.empty());
  for (const GoldenCase& entry : cases) {
    SCOPED_TRACE(entry.name);
    Scratch dir;
    std::vector<std::string> arguments = entry.arguments;
    arguments.insert(arguments.end(), {"--dump", "dump.jsonl"});
    if (const auto keys = goldenDir / (entry.name + ".keys"); std::filesystem::exists(keys)) {
      std::filesystem::copy_file(keys, dir / "keys.txt");
      arguments.insert(arguments.end(), {"--keys", "keys.txt"});
    }
    if (const auto table = goldenDir / (entry.name + ".HiScores.in"); std::filesystem::exists(table)) {
      std::filesystem::copy_file(table, dir / "HiScores.dat");
    }

    const replaytest::ToolResult result = RunTool(arguments, dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto dumpFile = goldenDir / (entry.name + ".jsonl.gz");
    const auto scoresFile = goldenDir / (entry.name + ".HiScores.dat");
    if (record) {
      ASSERT_TRUE(Gzip(dir / "dump.jsonl", dumpFile));
      std::filesystem::copy_file(dir / "HiScores.dat", scoresFile,
                                 std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    const std::string expected = Gunzip(dumpFile);
    ASSERT_FALSE(expected.empty()) << dumpFile;
    const std::string actual = ReadFile(dir / "dump.jsonl");
    EXPECT_TRUE(actual == expected) << FirstDifference(expected, actual);
    EXPECT_EQ(ReadFile(dir / "HiScores.dat"), ReadFile(scoresFile));
  }
}

}  // namespace
