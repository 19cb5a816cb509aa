// Games in a score table's session through the replay tool: a session demo
// names its token and seeds with its seed, the summary tells what the replay
// itself seeded with, and the pacing verdict tells real play from slow motion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "demo/format/demo_file.h"
#include "tests/replay/JsonLine.h"
#include "tests/replay/ToolRun.h"

namespace {

using replaytest::Json;
using replaytest::ReadFile;
using replaytest::RunTool;
using replaytest::Scratch;
using replaytest::WriteFile;

constexpr const char* token = "s3ss10n.Token_-x";

// Steering and firing, the focus lost twice and a pause of the player's
// (three stretches of a second asleep), then Enter held: the round ends and
// the next ones begin at once.
constexpr const char* keyScript =
    "1 enter\n2 left space\n60 right space\n131 deactivate\n131 activate\n200 left\n300 right space\n"
    "420 pause\n500 left space\n640 deactivate\n640 activate\n700 enter\n";

std::string RecordSession(Scratch& folder, const std::string& seed, int frames = 1500) {
  WriteFile(folder.path() / "run.keys", keyScript);
  const auto result = RunTool({"--start-tick", seed, "--frames", std::to_string(frames), "--keys", "run.keys",
                               "--record", "run.vdemo", "--session", token},
                              folder.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return ReadFile(folder.path() / "run.vdemo");
}

Json Summary(const std::string& demo) {
  Scratch folder;
  WriteFile(folder.path() / "given.vdemo", demo);
  const auto result = RunTool({"--verify", "given.vdemo"}, folder.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return replaytest::ParseJson(result.out).value_or(Json::object());
}

// The clock's reading at which each frame began, from the replay's dump.
std::vector<demo::Tick> FrameTicks(const std::string& demo) {
  Scratch folder;
  WriteFile(folder.path() / "given.vdemo", demo);
  const auto result = RunTool({"--demo", "given.vdemo", "--dump", "frames.jsonl"}, folder.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<demo::Tick> ticks;
  for (const std::string& line : replaytest::Lines(ReadFile(folder.path() / "frames.jsonl")))
    ticks.push_back(replaytest::ParseJson(line).value().at("tick").get<demo::Tick>());
  return ticks;
}

// The demo of the same game played on a clock that took `factor(interval)`
// times as long between each frame and the one before: every reading moves
// on by what the frames before it were stretched, so each reading between
// two frames keeps its distance from the frame before and the loop takes the
// same path. This is what a player slowing the game's clock would record.
std::string Stretched(const std::string& file, const std::function<double(demo::Tick)>& factor) {
  demo::Demo read;
  demo::ReadError error;
  EXPECT_TRUE(demo::ReadDemo(file, &read, &error)) << error.reason;
  const std::vector<demo::Tick> frames = FrameTicks(file);
  demo::ClockReader clock(read.channels[demo::ClockChannel], 0);
  demo::ClockWriter out;
  std::size_t next = 0;  // the first frame not begun yet at the reading
  demo::Tick added = 0;
  for (demo::Tick tick; clock.Left() > 0 && clock.Next(&tick);) {
    while (next < frames.size() && static_cast<std::int32_t>(tick - frames[next]) >= 0) {
      if (next > 0) {
        const demo::Tick interval = frames[next] - frames[next - 1];
        added += static_cast<demo::Tick>(std::llround(interval * (factor(interval) - 1)));
      }
      ++next;
    }
    out.Add(tick + added);
  }
  read.channels[demo::ClockChannel] = out.Finish();
  return demo::WriteDemo(read);
}

TEST(SessionToolTest, ASessionDemoNamesItsTokenAndSeedsWithTheSessionsSeed) {
  Scratch folder;
  const std::string demo = RecordSession(folder, "4000000000");
  EXPECT_NE(demo.find("\"session\":\"" + std::string(token) + "\""), std::string::npos);
  const Json summary = Summary(demo);
  EXPECT_EQ(summary.at("session"), token);
  EXPECT_EQ(summary.at("seed"), 4000000000u);
  EXPECT_EQ(summary.at("startTick"), 4000000000u);
  // The round the script ended, with the frames it began and ended in.
  ASSERT_FALSE(summary.at("rounds").empty());
  const Json& round = summary.at("rounds")[0];
  EXPECT_EQ(round.at("firstFrame"), 1);
  EXPECT_GT(round.at("lastFrame").get<int>(), 1);
  EXPECT_LE(round.at("lastFrame").get<int>(), 1500);
}

TEST(SessionToolTest, TheSameKeysWithTwoSeedsPlayTwoGames) {
  Scratch first;
  Scratch second;
  const Json one = Summary(RecordSession(first, "17"));
  const Json other = Summary(RecordSession(second, "18"));
  EXPECT_EQ(one.at("seed"), 17);
  EXPECT_EQ(other.at("seed"), 18);
  EXPECT_NE(ReadFile(first.path() / "HiScores.dat") + one.at("rounds").dump(),
            ReadFile(second.path() / "HiScores.dat") + other.at("rounds").dump());
}

TEST(SessionToolTest, TheSeedIsTheOneTheGameReadNotTheHeadersClaim) {
  Scratch folder;
  demo::Demo read;
  ASSERT_TRUE(demo::ReadDemo(RecordSession(folder, "900", 200), &read, nullptr));
  read.header.startTick = 901;
  const Json summary = Summary(demo::WriteDemo(read));
  EXPECT_EQ(summary.at("startTick"), 901);
  EXPECT_EQ(summary.at("seed"), 900);
}

TEST(SessionToolTest, AGameWithoutASessionSaysSoAndKeepsItsHeader) {
  Scratch folder;
  WriteFile(folder.path() / "run.keys", keyScript);
  ASSERT_EQ(RunTool({"--start-tick", "5", "--frames", "100", "--keys", "run.keys", "--record", "run.vdemo"},
                    folder.path())
                .exitCode,
            0);
  const std::string demo = ReadFile(folder.path() / "run.vdemo");
  EXPECT_EQ(demo.find("\"session\""), std::string::npos);
  EXPECT_EQ(Summary(demo).at("session"), "");
}

TEST(SessionToolTest, SessionOptionsAreRefusedWhereTheyCannotHold) {
  const std::vector<std::vector<std::string>> refused{
      {"--start-tick", "5", "--frames", "10", "--record", "r.vdemo", "--session", "has space"},
      {"--start-tick", "5", "--frames", "10", "--record", "r.vdemo", "--session", ""},
      {"--start-tick", "5", "--frames", "10", "--record", "r.vdemo", "--session", std::string(129, 'a')},
      {"--start-tick", "5", "--frames", "10", "--session", token},
      {"--soak", "5", "--frames", "10", "--record", "r.vdemo", "--session", token},
      {"--verify", "r.vdemo", "--session", token},
  };
  for (const auto& arguments : refused) {
    Scratch folder;
    const auto result = RunTool(arguments, folder.path());
    EXPECT_EQ(result.exitCode, 2) << arguments.back();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.vdemo"));
  }
  Scratch folder;
  EXPECT_NE(RunTool({"--help"}, folder.path()).out.find("--session TOKEN"), std::string::npos);
}

// Real play passes, however long it slept; slow motion, even a mild one or
// one saved for a stretch of the game, is refused with its reason.
TEST(SessionToolTest, PacingTellsRealPlayFromSlowMotion) {
  Scratch folder;
  const std::string headless = RecordSession(folder, "123456", 2400);
  // A game played in a real window: the desktop's clock, read many times
  // between frames, and a pause.
  const std::string desktop = ReadFile(std::filesystem::path(VANTOREL_PACING_DIR) / "desktop.vdemo");
  ASSERT_FALSE(desktop.empty());
  // Paused every fifth frame: each frame can be thought over in a still picture.
  Scratch stepped;
  std::string steps = "1 enter\n";
  for (int frame = 10; frame <= 600; frame += 5) steps += std::to_string(frame) + " pause\n";
  WriteFile(stepped.path() / "steps.keys", steps);
  ASSERT_EQ(
      RunTool({"--start-tick", "77", "--frames", "700", "--keys", "steps.keys", "--record", "run.vdemo"},
              stepped.path())
          .exitCode,
      0);
  const std::string paused = ReadFile(stepped.path() / "run.vdemo");
  const auto asleep = [](demo::Tick interval) { return interval >= 500; };
  struct Case {
    const char* name;
    const std::string* demo;
    std::function<double(demo::Tick)> factor;  // none: as recorded
    bool passes;
  };
  int frame = 0;
  const std::vector<Case> cases{
      {"headless as recorded", &headless, nullptr, true},
      {"desktop as recorded", &desktop, nullptr, true},
      {"ten minutes asleep each time", &headless, [&](demo::Tick i) { return asleep(i) ? 600.0 : 1.0; },
       true},
      {"a busy machine: every 15th frame 40 ms late", &headless,
       [&](demo::Tick i) { return asleep(i) || ++frame % 15 ? 1.0 : (i + 40.0) / i; }, true},
      {"a stall of four seconds", &headless,
       [&, once = true](demo::Tick i) mutable { return std::exchange(once, false) ? (i + 4000.0) / i : 1.0; },
       true},
      {"headless ten times as slow", &headless, [](demo::Tick) { return 10.0; }, false},
      {"headless twice as slow", &headless, [](demo::Tick) { return 2.0; }, false},
      {"desktop ten times as slow", &desktop, [](demo::Tick) { return 10.0; }, false},
      {"desktop twice as slow", &desktop, [](demo::Tick) { return 2.0; }, false},
      {"paused every fifth frame", &paused, nullptr, false},
      {"one frame in ten ten times as slow", &headless,
       [n = 0](demo::Tick) mutable { return ++n % 10 ? 1.0 : 10.0; }, false},
  };
  for (const Case& c : cases) {
    const Json summary = Summary(c.factor ? Stretched(*c.demo, c.factor) : *c.demo);
    ASSERT_TRUE(summary.contains("pacing")) << c.name;
    const Json& pacing = summary.at("pacing");
    const std::string verdict = pacing.at("verdict");
    EXPECT_EQ(verdict.empty(), c.passes) << c.name << ": " << pacing.dump();
    if (!c.passes) {
      EXPECT_EQ(verdict.rfind("played in slow motion: ", 0), 0u) << c.name;
    }
    EXPECT_GT(pacing.at("awakeFrames").get<long long>(), 0) << c.name;
    EXPECT_LE(pacing.at("awakeMs").get<long long>(), pacing.at("spanMs").get<long long>()) << c.name;
  }
}

}  // namespace
