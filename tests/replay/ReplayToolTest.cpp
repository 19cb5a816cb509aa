// vantorel-replay run as a program: the dump it writes, what the game does
// under a key script, focus switches, pictures, the high-score file, and the
// refusal of bad arguments and scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/replay/JsonLine.h"
#include "tests/replay/ToolRun.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

using Value = replaytest::Json;
using replaytest::Lines;
using replaytest::ReadFile;
using replaytest::RunTool;
using replaytest::Scratch;
using replaytest::WriteFile;

constexpr long long frameSpacing = 34;  // frameDelay 33, and the tick must pass the due time

// Runs a replay in `dir` and returns its dump, one parsed object per line.
std::vector<Value> Replay(const Scratch& dir, const std::string& keys, int frames,
                          unsigned startTick = 5000) {
  // Written even when the script is empty, as the tool is always given --keys here. It runs inside
  // the folder, so the plain file names below resolve there.
  WriteFile(dir / "keys.txt", keys);
  replaytest::ToolResult result =
      RunTool({"--start-tick", std::to_string(startTick), "--frames", std::to_string(frames), "--keys",
               "keys.txt", "--dump", "dump.jsonl"},
              dir.path());
  // EXPECT, not ASSERT, because a fatal assertion cannot return from a function that gives a
  // value. The run is read on after a failure, so callers check the dump's size before they index
  // it.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<Value> dump;
  for (const std::string& line : Lines(ReadFile(dir / "dump.jsonl"))) {
    std::optional<Value> parsed = replaytest::ParseJson(line);
    EXPECT_TRUE(parsed.has_value()) << line;
    // A malformed line is reported above and left out, so the entries after it would move up by
    // one and no longer match their frame numbers.
    if (parsed) dump.push_back(*parsed);
  }
  return dump;
}

// Marks a command that did not succeed, such as "play failed", so comparing the list with plain
// names checks the order and the success at once.
std::vector<std::string> MusicCommands(const Value& line) {
  std::vector<std::string> commands;
  for (const Value& record : line.at("music")) {
    commands.push_back(record.at("cmd").get<std::string>() + (record.at("ok").get<bool>() ? "" : " failed"));
  }
  return commands;
}

TEST(ReplayToolTest, SameStartAndScript_GiveByteIdenticalDumps) {
  const std::string keys =
      "1 enter\n"
      "2 left space\n"
      "40 right space\n"
      "90 deactivate\n"
      "90 activate\n"
      "120 space\n"
      "300 enter\n";
  // Separate folders keep the runs apart: each leaves its own script, dump and score file, and
  // none can pick up what another wrote.
  Scratch first, second, otherStart;
  Replay(first, keys, 400);
  Replay(second, keys, 400);
  Replay(otherStart, keys, 400, 5001);
  const std::string dump = ReadFile(first / "dump.jsonl");
  // Without this count two empty or cut-off dumps would pass as equal.
  EXPECT_EQ(Lines(dump).size(), 400u);
  EXPECT_EQ(dump, ReadFile(second / "dump.jsonl"));
  // The start tick seeds the game, so it is part of what is replayed.
  EXPECT_NE(dump, ReadFile(otherStart / "dump.jsonl"));
}

// The key lists are compared in order, which works because the parsed objects keep their members
// as written. A new, renamed or moved field in the dump must be entered here too.
TEST(ReplayToolTest, Dump_WritesEveryFieldOfEveryFrameInOrder) {
  Scratch dir;
  std::vector<Value> dump = Replay(dir, "", 3, 1234);
  ASSERT_EQ(dump.size(), 3u);
  const std::vector<std::string> keys{"frame",      "tick",      "attractMode",   "gameOver",  "endDelay",
                                      "score",      "livesLeft", "baseHitPoints", "spawnOdds", "fireCooldown",
                                      "highScores", "sounds",    "music",         "sprites"};
  for (std::size_t i = 0; i < dump.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(replaytest::Keys(dump[i]), keys);
    EXPECT_EQ(dump[i].at("frame").get<long long>(), static_cast<long long>(i) + 1);
    // The first frame runs at the start tick itself, so the three ticks are 1234, 1268 and 1302.
    EXPECT_EQ(dump[i].at("tick").get<long long>(), 1234 + frameSpacing * static_cast<long long>(i));
    EXPECT_EQ(dump[i].at("highScores").size(), 5u);
    for (const Value& sprite : dump[i].at("sprites")) {
      EXPECT_EQ(replaytest::Keys(sprite),
                (std::vector<std::string>{"bitmap", "left", "top", "right", "bottom", "vx", "vy",
                                          "frameIndex", "dying", "alien"}));
    }
  }
}

TEST(ReplayToolTest, NoKeys_StaysInAttractModeWithSixAliensAndNoMusic) {
  Scratch dir;
  std::vector<Value> dump = Replay(dir, "", 2);
  ASSERT_EQ(dump.size(), 2u);
  const Value& first = dump[0];
  EXPECT_EQ(first.at("attractMode").get<long long>(), 1);
  ASSERT_EQ(first.at("sprites").size(), 6u);
  for (const Value& sprite : first.at("sprites")) {
    EXPECT_TRUE(sprite.at("alien").get<bool>());
    // The five bitmap numbers 2005 to 2009 are accepted as aliens; which of them appear is left
    // open.
    EXPECT_GE(sprite.at("bitmap").get<long long>(), 2005);
    EXPECT_LE(sprite.at("bitmap").get<long long>(), 2009);
  }
  EXPECT_TRUE(MusicCommands(first).empty());
}

// Enter is held at frame 1 and already takes effect in that frame, so the first line of the dump
// shows the running round. The "2 none" line is needed to let go of it, since keys stay held until
// the next line of the script.
TEST(ReplayToolTest, EnterAtFrameOne_StartsAPlayRoundWithMusic) {
  Scratch dir;
  std::vector<Value> dump = Replay(dir, "1 enter\n2 none\n", 2);
  ASSERT_EQ(dump.size(), 2u);
  const Value& first = dump[0];
  EXPECT_EQ(first.at("attractMode").get<long long>(), 0);
  EXPECT_EQ(first.at("gameOver").get<long long>(), 0);
  EXPECT_EQ(first.at("score").get<long long>(), 0);
  EXPECT_EQ(first.at("livesLeft").get<long long>(), 3);
  EXPECT_EQ(first.at("baseHitPoints").get<long long>(), 1000);
  EXPECT_EQ(first.at("spawnOdds").get<long long>(), 80);
  // Also proves that none of the three commands failed, as a failed one would carry the extra
  // word.
  EXPECT_EQ(MusicCommands(first), (std::vector<std::string>{"open", "seek", "play"}));

  // The ship, then the base, and whatever the frame's random spawn added.
  ASSERT_GE(first.at("sprites").size(), 2u);
  const Value& ship = first.at("sprites").at(0);
  EXPECT_EQ(ship.at("bitmap").get<long long>(), 2002);
  EXPECT_EQ(ship.at("left").get<long long>(), 460);
  EXPECT_EQ(ship.at("top").get<long long>(), 625);
  EXPECT_FALSE(ship.at("alien").get<bool>());
  // The base was set at (460, 5) and has already taken its first step of 3.
  const Value& base = first.at("sprites").at(1);
  EXPECT_EQ(base.at("bitmap").get<long long>(), 2014);
  EXPECT_EQ(base.at("left").get<long long>(), 460 + 3);
  EXPECT_EQ(base.at("top").get<long long>(), 5);
  EXPECT_EQ(base.at("vx").get<long long>(), 3);
  // The second step: 460 + 3 in frame 1, then 463 + 3 = 466 in frame 2.
  EXPECT_EQ(dump[1].at("sprites").at(1).at("left").get<long long>(), 460 + 6);
}

TEST(ReplayToolTest, HeldKeys_SteerAndFireFromTheirFrameOn) {
  Scratch dir;
  std::vector<Value> dump = Replay(dir, "1 enter\n2 left space\n5 none\n", 6);
  ASSERT_EQ(dump.size(), 6u);
  std::vector<long long> shipVelocities;
  // Sprite 0 is the ship while the round runs, as the test before this one checks by its bitmap.
  for (const Value& line : dump) shipVelocities.push_back(line.at("sprites").at(0).at("vx").get<long long>());
  // Left from frame 2 to 4, then the ship keeps its speed.
  EXPECT_EQ(shipVelocities, (std::vector<long long>{0, -4, -8, -12, -12, -12}));
  // The first shot of the round comes in the third frame after Enter, with its sound.
  EXPECT_TRUE(dump[2].at("sounds").empty());
  // The dump is indexed from 0, so dump[3] is frame 4.
  ASSERT_EQ(dump[3].at("sounds").size(), 1u);
  EXPECT_EQ(dump[3].at("sounds").at(0).at("id").get<long long>(), 3000);
  EXPECT_TRUE(dump[3].at("sounds").at(0).at("played").get<bool>());
}

// The line without one of its top-level fields (none of which comes last).
std::string WithoutField(std::string line, const std::string& key) {
  // The quotes and the colon are part of the search, so a key that is only a part of a longer name
  // does not match. A line without the field comes back unchanged.
  const std::size_t start = line.find("\"" + key + "\":");
  if (start == std::string::npos) return line;
  // Counts open brackets, so commas inside the value do not end it. In
  // "music":[{"cmd":"seek","ok":true}],"sprites" the commas within the brackets are passed over,
  // and the cut ends at the one before "sprites".
  int depth = 0;
  std::size_t end = start;
  for (; end < line.size(); ++end) {
    const char c = line[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) break;
  }
  // Takes the comma after the value as well, so the fields on both sides join up cleanly. This is
  // what needs a field to follow.
  return line.erase(start, end + 1 - start);
}

// The line without the clock and the music, which a focus switch changes.
std::string GameOnly(const std::string& line) { return WithoutField(WithoutField(line, "tick"), "music"); }

// The pause key acts on the game as a focus switch does.
TEST(ReplayToolTest, FocusSwitchOrPause_PausesAndRestartsMusicAndRunsNoFrameWhileInactive) {
  struct Case {
    const char* name;
    const char* keys;
    const char* switches;
    std::vector<std::string> music;  // in the line of frame 5
    long long seconds;               // inactive before frame 5
  };
  // A deactivate and activate pair or a single pause adds one pause, seek, play and one second, so
  // two of them give six commands and two seconds. On the title screen no music is playing: the
  // list stays empty, but the second still passes.
  const Case cases[] = {
      {"during a round", "1 enter\n2 none\n", "5 deactivate\n5 activate\n", {"pause", "seek", "play"}, 1},
      {"twice before one frame",
       "1 enter\n2 none\n",
       "5 deactivate\n5 activate\n5 deactivate\n5 activate\n",
       {"pause", "seek", "play", "pause", "seek", "play"},
       2},
      {"on the title screen", "", "5 deactivate\n5 activate\n", {}, 1},
      {"paused during a round", "1 enter\n2 none\n", "5 pause\n", {"pause", "seek", "play"}, 1},
      {"paused and switched away",
       "1 enter\n2 none\n",
       "5 deactivate\n5 activate\n5 pause\n",
       {"pause", "seek", "play", "pause", "seek", "play"},
       2},
      {"paused on the title screen", "", "5 pause\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both runs have the same start tick and keys and differ only in the switches, so a difference
    // in the game can come only from them.
    Scratch switching, staying;
    std::vector<Value> dump = Replay(switching, std::string(c.keys) + c.switches, 8, 7000);
    Replay(staying, c.keys, 8, 7000);
    ASSERT_EQ(dump.size(), 8u);
    EXPECT_EQ(MusicCommands(dump[4]), c.music);
    // The music commands belong to frame 5 alone; a switch delivered again in frame 6 would show
    // here.
    EXPECT_TRUE(MusicCommands(dump[5]).empty());

    // Each switch or pause keeps the window inactive for a second.
    EXPECT_EQ(dump[4].at("tick").get<long long>() - dump[3].at("tick").get<long long>(),
              frameSpacing + 1000 * c.seconds);
    // The wait is counted once: after a step of 1034, or 2034 for two switches, the next frame is
    // back at 34.
    EXPECT_EQ(dump[5].at("tick").get<long long>() - dump[4].at("tick").get<long long>(), frameSpacing);
    // No frame ran while the window was inactive: the game goes on exactly
    // as it does without the switch.
    std::vector<std::string> switched = Lines(ReadFile(switching / "dump.jsonl"));
    std::vector<std::string> stayed = Lines(ReadFile(staying / "dump.jsonl"));
    // Must be fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(switched.size(), stayed.size());
    for (std::size_t i = 0; i < switched.size(); ++i) EXPECT_EQ(GameOnly(switched[i]), GameOnly(stayed[i]));
  }
}

// The first frame has no earlier one to measure from, so its tick is compared with the start: 100
// + 1000 = 1100, and frame 2 follows at 1134.
TEST(ReplayToolTest, FocusSwitchBeforeFrameOne_DelaysItByASecond) {
  Scratch dir;
  std::vector<Value> dump = Replay(dir, "1 deactivate\n1 activate\n1 enter\n", 2, 100);
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[0].at("tick").get<long long>(), 100 + 1000);
  EXPECT_EQ(dump[0].at("attractMode").get<long long>(), 0);  // the keys of frame 1 still apply
  EXPECT_EQ(dump[1].at("tick").get<long long>(), 100 + 1000 + frameSpacing);
}

// Each --shot gives a frame and a path, parted by a colon. One path is relative and one absolute,
// and --dir names a different folder from the one the tool starts in, so a picture saved in the
// wrong place is not found.
TEST(ReplayToolTest, Shot_SavesTheWindowAsA1000By700Png) {
  Scratch start, game;
  replaytest::ToolResult result =
      RunTool({"--start-tick", "9", "--frames", "3", "--shot", "2:two.png", "--shot",
               "3:" + (game / "three.png"), "--dir", game.path().string()},
              start.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A relative picture path is taken from where the tool was started, not from --dir.
  for (const std::string& path : {start / "two.png", game / "three.png"}) {
    SCOPED_TRACE(path);
    const std::string png = ReadFile(path);
    // The checks below read the first 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk
    // name, then width and height at 16 and 20. A shorter file must stop the test before they are
    // indexed.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG stores its numbers with the highest byte first. Each char is made unsigned before it is
    // widened, or a byte above 0x7f would spread its sign over the higher bits. The width 00 00 03
    // e8 gives 3 * 256 + 232 = 1000.
    auto bigEndian = [&](std::size_t at) {
      return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
             (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(bigEndian(16), 1000u);
    EXPECT_EQ(bigEndian(20), 700u);
  }
}

// The pixels of a picture the tool saved, 0xRRGGBB, rows top-down; empty
// when the file is not a picture of that size.
std::vector<std::uint32_t> ShotPixels(const std::string& png, int width, int height) {
  int w = 0, h = 0, channels = 0;
  // Asks for three channels whatever the file holds, so a picture with alpha is still read as
  // plain RGB and the step of 3 below stays right.
  stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                       &w, &h, &channels, 3);
  if (!rgb) return {};
  std::vector<std::uint32_t> pixels;
  // On a wrong size the list stays empty, and the caller's size check then fails instead of
  // comparing shifted rows.
  if (w == width && h == height) {
    pixels.resize(std::size_t(w) * h);
    // Pixel i starts at byte 3 * i; red 0x12, green 0x34 and blue 0x56 become 0x123456.
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  // The decoder's buffer belongs to this function and is freed after the copy, whether the size
  // matched or not.
  stbi_image_free(rgb);
  return pixels;
}

// The same attract-mode frame in both languages: the same stars, aliens and
// ground, and the same title panel but for its words.
TEST(ReplayToolTest, LanguageEn_ChangesTheWordsOfTheTitlePanelAndNothingElse) {
  Scratch dir;
  // Both runs share the start tick and the frame number, which makes the random stars and aliens
  // the same; only the language is left to differ.
  for (const char* language : {"fa", "en"}) {
    replaytest::ToolResult result = RunTool({"--start-tick", "9", "--frames", "40", "--language", language,
                                             "--shot", std::string("40:") + language + ".png"},
                                            dir.path());
    ASSERT_EQ(result.exitCode, 0) << language << ": " << result.err;
  }
  // The same run without --language must give the same file as "fa", byte for byte.
  replaytest::ToolResult plain =
      RunTool({"--start-tick", "9", "--frames", "40", "--shot", "40:plain.png"}, dir.path());
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(ReadFile(dir / "plain.png"), ReadFile(dir / "fa.png")) << "Persian is not the default";

  const int width = 1000, height = 700;
  const std::vector<std::uint32_t> persian = ShotPixels(ReadFile(dir / "fa.png"), width, height);
  const std::vector<std::uint32_t> english = ShotPixels(ReadFile(dir / "en.png"), width, height);
  // Both sizes are settled before the loops, which index the two pictures by the same y * width +
  // x.
  ASSERT_EQ(persian.size(), std::size_t(width) * height);
  ASSERT_EQ(english.size(), persian.size());
  // The panel stands at (182, 60), 640 x 580; its Latin title fills its rows 6 to 54.
  const int panelLeft = 182, panelTop = 60, panelRight = 182 + 640, panelBottom = 60 + 580;
  // Differences are counted by area and judged after the loops, so a failure gives one number, not
  // a message for each of up to 700,000 pixels.
  long outside = 0, latinTitle = 0, words = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (persian[y * width + x] == english[y * width + x]) continue;
      const bool inPanel = x >= panelLeft && x < panelRight && y >= panelTop && y < panelBottom;
      if (!inPanel)
        ++outside;
      else if (y - panelTop <= 54)
        ++latinTitle;
      else
        ++words;
    }
  }
  EXPECT_EQ(outside, 0) << "pixels outside the panel differ";
  EXPECT_EQ(latinTitle, 0) << "the Latin title differs";
  // The panel below its title has 525 rows of 640, or 336,000 pixels. More than 10,000 of them
  // must change, so a few stray pixels do not pass for translated words.
  EXPECT_GT(words, 10000) << "the words of the panel are the same";
}

TEST(ReplayToolTest, Close_SavesTheHighScoresInTheGameFolder) {
  Scratch start, game;
  // Five scores of five digits with no separators: 00500, 00400, 00300, 00200 and 00010.
  const std::string table = "0050000400003000020000010";
  WriteFile(game / "HiScores.dat", table);
  replaytest::ToolResult result =
      RunTool({"--start-tick", "1", "--frames", "2", "--dump", "dump.jsonl", "--dir", game.path().string()},
              start.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Read from --dir at start-up, shown in the dump, and written back there at the close.
  std::optional<Value> line = replaytest::ParseJson(Lines(ReadFile(start / "dump.jsonl")).at(0));
  ASSERT_TRUE(line.has_value());
  std::vector<long long> scores;
  for (const Value& entry : (*line).at("highScores")) scores.push_back(entry.get<long long>());
  EXPECT_EQ(scores, (std::vector<long long>{500, 400, 300, 200, 10}));
  EXPECT_EQ(ReadFile(game / "HiScores.dat"), table);
  // The dump goes to the folder the tool was started in, but the scores must not.
  EXPECT_FALSE(std::filesystem::exists(start / "HiScores.dat"));

  // Second part: with no score file the game must still start, and it writes five zero scores, 25
  // digits, at the close.
  std::filesystem::remove(game / "HiScores.dat");
  ASSERT_EQ(
      RunTool({"--start-tick", "1", "--frames", "1", "--dir", game.path().string()}, start.path()).exitCode,
      0);
  EXPECT_EQ(ReadFile(game / "HiScores.dat"), std::string(25, '0'));
}

TEST(ReplayToolTest, MalformedScript_ExitsWithTwoNamingTheLine) {
  struct Case {
    std::string keys;
    std::string where;
  };
  // What the last case shows for its 100,000 NUL bytes: the first 40, each as a four-character
  // escape, 160 characters in all. That case is built with a length, as a plain literal would end
  // at its first NUL.
  std::string escapedNuls;
  for (int i = 0; i < 40; ++i) escapedNuls += "\\x00";
  const Case cases[] = {
      {"1 enter\n# steer\n3 jump\n", "keys.txt:3: unknown word 'jump'"},
      {"1 enter\n4 deactivate\n6 left\n", "keys.txt:2: deactivate at frame 4"},
      {"5 left\n2 right\n", "keys.txt:2: frame 2 comes after frame 5"},
      // A word of raw bytes is shown escaped and cut at 40 bytes, on one line.
      {"1 enter\n" + std::string(100000, '\0') + "\n",
       "keys.txt:2: '" + escapedNuls + "'... is not a frame number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Scratch dir;
    WriteFile(dir / "keys.txt", c.keys);
    replaytest::ToolResult result = RunTool(
        {"--start-tick", "1", "--frames", "10", "--keys", "keys.txt", "--dump", "dump.jsonl"}, dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.where), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "HiScores.dat"));  // the game never started
  }
}

TEST(ReplayToolTest, BadArguments_ExitWithTwoAndTheUsage) {
  // Covers missing, malformed, out-of-range, unknown and clashing options. 4294967296 is 2^32, one
  // more than 32 bits hold; picture frame 3 lies past a run of 2 frames; "EN" shows that the
  // language is matched with its case.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--frames", "10"},
      {"--start-tick", "1"},
      {"--start-tick", "1", "--frames", "0"},
      {"--start-tick", "1", "--frames", "ten"},
      {"--start-tick", "4294967296", "--frames", "1"},
      {"--start-tick", "-1", "--frames", "1"},
      {"--start-tick", "1", "--frames"},
      {"--start-tick", "1", "--frames", "2", "--fast"},
      {"--start-tick", "1", "--frames", "2", "--shot", "2"},
      {"--start-tick", "1", "--frames", "2", "--shot", "0:a.png"},
      {"--start-tick", "1", "--frames", "2", "--shot", "3:a.png"},
      {"--start-tick", "1", "--frames", "2", "--max-sprites", "9"},
      {"--soak", "1", "--frames", "2", "--keys", "keys.txt"},
      {"--soak", "x", "--frames", "2"},
      {"--start-tick", "1", "--frames", "2", "--language", "de"},
      {"--start-tick", "1", "--frames", "2", "--language", "EN"},
      {"--start-tick", "1", "--frames", "2", "--language"},
  };
  Scratch dir;
  for (const std::vector<std::string>& arguments : cases) {
    // Joins the words for the failure message, since the cases have no names of their own.
    std::string shown;
    for (const std::string& word : arguments) shown += word + " ";
    SCOPED_TRACE(shown);
    replaytest::ToolResult result = RunTool(arguments, dir.path());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("usage: vantorel-replay"), std::string::npos) << result.err;
  }
}

// Help that was asked for is a success, so the usage goes to standard output and standard error
// stays empty, unlike the refusals above. The third case has no --frames and would otherwise be
// refused: --help goes first.
TEST(ReplayToolTest, Help_PrintsTheUsageAndRunsNothing) {
  Scratch dir;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--start-tick", "1", "--help"}}) {
    replaytest::ToolResult result = RunTool(arguments, dir.path());
    EXPECT_EQ(result.exitCode, 0) << arguments.back();
    // A reverse search limited to position 0 can match only at the very start, so nothing may be
    // printed before the usage.
    EXPECT_EQ(result.out.rfind("usage: vantorel-replay", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("--verify FILE"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "HiScores.dat"));  // no game ran
}

TEST(ReplayToolTest, UnusableFiles_AreReportedWithTheirExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  // Exit code 2 stands for a file or folder that cannot be used from the outset, 1 for output that
  // fails when it is written. On Linux /dev/full opens but refuses writes, and /proc/self/mem
  // opens but cannot be read from its start, which gives failures after a successful open. The
  // folder name with a newline must be shown escaped.
  const Case cases[] = {
      {"missing key script",
       {"--keys", "absent.txt"},
       2,
       "cannot read the key script 'absent.txt': there is no such file\n"},
      {"key script that is a folder", {"--keys", "."}, 2, "cannot read the key script '.': it is a folder\n"},
      {"key script that fails part-way",
       {"--keys", "/proc/self/mem"},
       2,
       "cannot read the key script '/proc/self/mem': reading it failed\n"},
      {"dump in a missing folder",
       {"--dump", "absent/dump.jsonl"},
       2,
       "cannot write the dump 'absent/dump.jsonl'\n"},
      {"dump on a full disk", {"--dump", "/dev/full"}, 1, "cannot write the dump '/dev/full'\n"},
      {"missing game folder", {"--dir", "absent\n"}, 2, "cannot enter 'absent\\x0a'\n"},
      {"picture in a missing folder", {"--shot", "1:absent/shot.png"}, 1, "absent/shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    // A valid command line by itself, so the file named in the case is the one thing that can make
    // the run fail.
    std::vector<std::string> arguments{"--start-tick", "1", "--frames", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    replaytest::ToolResult result = RunTool(arguments, dir.path());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
