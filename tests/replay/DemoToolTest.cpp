// Demos through the replay tool: a recorded run plays back to the same dump
// and verifies, recording changes nothing of the run, and a bad demo gets
// exit 1 or 2 with its reason and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "demo/format/demo_file.h"
#include "platform/win32.h"
#include "tests/replay/JsonLine.h"
#include "tests/replay/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using replaytest::ReadFile;
using replaytest::RunTool;
using replaytest::Scratch;
using replaytest::WriteFile;

// Steering, firing, focus switches in play and in the end-of-round pause.
constexpr const char* keyScript =
    "1 enter\n2 left space\n60 right space\n130 space\n131 deactivate\n131 activate\n200 left\n"
    "260 none\n300 right space\n420 left space\n520 none\n";

struct Recorded {
  Scratch folder;
  std::string dump;
  std::string demo;
};

// Records a scripted run of `frames` frames, with its dump.
void Record(Recorded& run, int frames) {
  WriteFile(run.folder.path() / "run.keys", keyScript);
  const auto result = RunTool({"--start-tick", "5000", "--frames", std::to_string(frames), "--keys",
                               "run.keys", "--dump", "run.jsonl", "--record", "run.vdemo"},
                              run.folder.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  run.dump = ReadFile(run.folder.path() / "run.jsonl");
  run.demo = ReadFile(run.folder.path() / "run.vdemo");
  ASSERT_FALSE(run.demo.empty());
}

// Writes a demo into a fresh folder and verifies it there.
replaytest::ToolResult Verify(const std::string& demo, Scratch& folder) {
  WriteFile(folder.path() / "given.vdemo", demo);
  return RunTool({"--verify", "given.vdemo"}, folder.path());
}

// Reads a demo, lets `edit` change it, and writes it whole again with a
// fresh checksum, so that the edit is judged by what the replay does.
template <typename Edit>
std::string Edited(const std::string& file, Edit edit) {
  demo::Demo read;
  demo::ReadError error;
  EXPECT_TRUE(demo::ReadDemo(file, &read, &error)) << error.reason;
  edit(read);
  return demo::WriteDemo(read);
}

TEST(DemoToolTest, ARecordedRunVerifiesAndItsSummaryAgreesWithTheSavedTable) {
  Recorded run;
  Record(run, 1200);
  Scratch elsewhere;
  const auto result = Verify(run.demo, elsewhere);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.out.back(), '\n');
  const std::optional<replaytest::Json> parsed =
      replaytest::ParseJson(result.out.substr(0, result.out.size() - 1));
  ASSERT_TRUE(parsed) << result.out;
  const replaytest::Json& summary = *parsed;
  EXPECT_EQ(summary.at("version").get<long long>(), 1);
  EXPECT_EQ(summary.at("build").get<std::string>(), "headless");
  EXPECT_EQ(summary.at("startTick").get<long long>(), 5000);
  EXPECT_EQ(summary.at("frames").get<long long>(), 1200);
  EXPECT_EQ(summary.at("checks").at("matched").get<long long>(),
            summary.at("checks").at("total").get<long long>());
  EXPECT_EQ(summary.at("checks").at("total").get<long long>(), 1200 / 30 + 1);
  // The table at the close is the one the recorded run saved.
  std::string table;
  for (const replaytest::Json& score : summary.at("table")) {
    char record[8];
    std::snprintf(record, sizeof record, "%05d", static_cast<int>(score.get<long long>()));
    table += record;
  }
  EXPECT_EQ(table, ReadFile(run.folder.path() / "HiScores.dat"));
  ASSERT_EQ(summary.at("rounds").size(), 1u);
  // Verifying writes nothing in the folder it runs in.
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 2);
}

TEST(DemoToolTest, PlayingADemoGivesTheRecordedRunsDumpByteForByte) {
  Recorded run;
  Record(run, 700);
  Scratch elsewhere;
  WriteFile(elsewhere.path() / "given.vdemo", run.demo);
  const auto result = RunTool({"--demo", "given.vdemo", "--dump", "played.jsonl"}, elsewhere.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(elsewhere.path() / "played.jsonl"), run.dump);
}

TEST(DemoToolTest, RecordingChangesNeitherTheDumpNorThePixels) {
  Scratch plain;
  Recorded run;
  WriteFile(plain.path() / "run.keys", keyScript);
  const auto result = RunTool({"--start-tick", "5000", "--frames", "700", "--keys", "run.keys", "--dump",
                               "run.jsonl", "--shot", "650:shot.png"},
                              plain.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  WriteFile(run.folder.path() / "run.keys", keyScript);
  const auto recorded = RunTool({"--start-tick", "5000", "--frames", "700", "--keys", "run.keys", "--dump",
                                 "run.jsonl", "--shot", "650:shot.png", "--record", "run.vdemo"},
                                run.folder.path());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  EXPECT_EQ(ReadFile(plain.path() / "run.jsonl"), ReadFile(run.folder.path() / "run.jsonl"));
  EXPECT_EQ(ReadFile(plain.path() / "shot.png"), ReadFile(run.folder.path() / "shot.png"));
}

TEST(DemoToolTest, ASoakRunRecordsAndVerifies) {
  Scratch folder;
  const auto recorded = RunTool({"--soak", "3", "--frames", "3000", "--record", "soak.vdemo"}, folder.path());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const auto result = RunTool({"--verify", "soak.vdemo"}, folder.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// The title panel's words are in every check's pixels, so a demo verifies
// only with the pictures of the language it names.
TEST(DemoToolTest, AnEnglishRunRecordsItsLanguageAndVerifiesOnlyInIt) {
  Scratch folder;
  const auto recorded = RunTool(
      {"--start-tick", "5000", "--frames", "90", "--language", "en", "--record", "en.vdemo"}, folder.path());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const std::string english = ReadFile(folder.path() / "en.vdemo");
  const std::string header = english.substr(0, english.find('\n', english.find('\n') + 1));
  EXPECT_NE(header.find("\"language\":\"en\""), std::string::npos) << header;

  Scratch elsewhere;
  const auto verified = Verify(english, elsewhere);
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  const auto asPersian = Verify(Edited(english, [](demo::Demo& d) { d.header.language = "fa"; }), elsewhere);
  EXPECT_EQ(asPersian.exitCode, 1);
  EXPECT_NE(asPersian.err.find("out of sync at frame 30 (pixels)"), std::string::npos) << asPersian.err;
}

TEST(DemoToolTest, AnEditedDemoGoesOutOfSyncAtTheFirstCheckAfterTheEdit) {
  Recorded run;
  Record(run, 400);
  struct Case {
    const char* name;
    std::string demo;
    const char* expected;  // empty: still in sync
  };
  const Case cases[] = {
      {"a round claimed",
       Edited(run.demo,
              [](demo::Demo& d) {
                d.trailer.rounds.push_back({99999, 3, true});
              }),
       "out of sync at frame 400 (rounds)"},
      {"another table at start", Edited(run.demo, [](demo::Demo& d) { d.header.table[0] = 99999; }),
       "(table)"},
      {"a key held longer",
       Edited(run.demo,
              [](demo::Demo& d) {
                // The first change of key: Enter at frame 1 let go later.
                std::string& keys = d.channels[demo::KeyChannel];
                keys.insert(keys.begin(), 3, '\0');
                keys[0] = 1;
                keys[1] = VK_SPACE;
                keys[2] = 1;
              }),
       "out of sync at frame"},
      {"the first check's score",
       Edited(run.demo,
              [](demo::Demo& d) {
                // Frame step, eight bytes of pixels, then the score.
                std::string& checks = d.channels[demo::CheckChannel];
                checks[9] = static_cast<char>(checks[9] + 50);
              }),
       "out of sync at frame 30 (score)"},
      // The start tick in the header is only informative: the clock's readings decide.
      {"another start tick", Edited(run.demo, [](demo::Demo& d) { d.header.startTick += 1; }), ""},
  };
  for (const Case& c : cases) {
    Scratch folder;
    const auto result = Verify(c.demo, folder);
    if (c.expected[0] == '\0') {
      EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
      continue;
    }
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.name << ": " << result.err;
  }
}

TEST(DemoToolTest, BadDemosEndWithExitTwoTheirReasonAndNoFile) {
  Recorded run;
  Record(run, 60);
  std::vector<std::pair<std::string, std::string>> cases;  // name, bytes
  for (std::size_t length = 0; length < run.demo.size(); length += 37)
    cases.emplace_back("cut at " + std::to_string(length), run.demo.substr(0, length));
  const std::size_t headerEnd = run.demo.find('\n', 16);
  for (std::size_t at = 0; at < headerEnd; at += 11) {
    std::string flipped = run.demo;
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    cases.emplace_back("bit flip at " + std::to_string(at), flipped);
  }
  std::string version = run.demo;
  version[14] = '9';
  cases.emplace_back("unknown version", version);
  cases.emplace_back("2^31 frames claimed",
                     Edited(run.demo, [](demo::Demo& d) { d.trailer.frames = 1u << 31; }));
  std::string huge = run.demo;
  huge.resize(100u << 20, '\0');
  cases.emplace_back("100 MB", huge);
  // A megabyte of exposures, each in a look of its own so each would repaint
  // the window, under a trailer that claims the most frames a demo may hold.
  cases.emplace_back("515,000 exposures", Edited(run.demo, [](demo::Demo& d) {
                       std::string& events = d.channels[demo::EventChannel];
                       events.clear();
                       for (int i = 0; i < 515'000; ++i) events += "\x01\x03";
                       d.trailer.frames = demo::mostFrames;
                     }));

  for (const auto& [name, bytes] : cases) {
    Scratch folder;
    const auto result = Verify(bytes, folder);
    EXPECT_EQ(result.exitCode, 2) << name << ": " << result.err;
    EXPECT_NE(result.err.find("(at byte "), std::string::npos) << name << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2) << name;
  }
}

TEST(DemoToolTest, DemoOptionsRefuseWhatADemoAlreadyHolds) {
  Scratch folder;
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--verify", "a.vdemo", "--frames", "10"},
           {"--demo", "a.vdemo", "--keys", "k"},
           {"--verify", "a.vdemo", "--dump", "d"},
           {"--demo", "a.vdemo", "--verify", "b.vdemo"},
           {"--demo", "a.vdemo", "--record", "b.vdemo"},
           {"--verify", "a.vdemo", "--language", "en"},
       }) {
    const auto result = RunTool(arguments, folder.path());
    EXPECT_EQ(result.exitCode, 2) << arguments[0] << " " << arguments[2];
    EXPECT_NE(result.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
