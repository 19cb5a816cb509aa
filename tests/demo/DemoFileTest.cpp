// The demo file: what is written reads back the same, and a damaged, cut or
// hostile file is refused with the place and the reason, never played.
#include "demo/format/demo_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using demo::Demo;
using demo::ReadDemo;
using demo::ReadError;
using demo::WriteDemo;

// A small demo with a value in every channel.
Demo SmallDemo() {
  Demo made;
  made.header.game = "1.0.0";
  made.header.build = "headless";
  made.header.startTick = 4294967000u;
  made.header.table = {900, 500, 0, 0, 0};
  made.header.recorded = "2026-12-15T18:00:00Z";

  demo::ClockWriter clock;
  for (DWORD tick : {4294967000u, 4294967000u, 4294967034u, 4294967035u, 10u, 10u, 44u}) clock.Add(tick);
  made.channels[demo::ClockChannel] = clock.Finish();
  demo::ChannelWriter events(&made.channels[demo::EventChannel]);
  host::Event activate{};
  activate.kind = host::EventKind::Activate;
  demo::WriteEvent(events, demo::EventRecord{3, activate});
  demo::ChannelWriter keys(&made.channels[demo::KeyChannel]);
  demo::WriteKey(keys, demo::KeyRecord{1, VK_LEFT, true});
  demo::WriteKey(keys, demo::KeyRecord{7, VK_LEFT, false});
  demo::ChannelWriter joystick(&made.channels[demo::JoystickChannel]);
  demo::WriteJoystick(joystick, demo::JoystickRecord{0, true, JOYINFO{100, 65535, 0, 1}});
  demo::ChannelWriter screen(&made.channels[demo::ScreenChannel]);
  demo::WriteScreen(screen, demo::ScreenRecord{0, 1920, 1080});
  demo::ChannelWriter checks(&made.channels[demo::CheckChannel]);
  demo::WriteCheck(checks, 0, demo::Check{30, 0x0123456789ABCDEFull, 125, 3, 1000});
  demo::WriteCheck(checks, 30, demo::Check{31, 42, -5, 0, 997});

  made.trailer.frames = 31;
  made.trailer.rounds = {{-5, 0, false}};
  made.trailer.table = {900, 500, -5, 0, 0};
  made.trailer.checks = 2;
  return made;
}

// Replaces the trailing checksum so that an edit is judged on its content.
std::string Resealed(std::string file) {
  file.resize(file.rfind("crc32 "));
  // CRC-32 (IEEE), bit by bit.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : file) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  char line[32];
  std::snprintf(line, sizeof line, "crc32 %08x\n", static_cast<unsigned>(crc ^ 0xFFFFFFFFu));
  return file + line;
}

TEST(DemoFileTest, ReadsBackWhatWasWritten) {
  const Demo made = SmallDemo();
  const std::string file = WriteDemo(made);
  EXPECT_EQ(file.substr(0, 16), "VANTOREL DEMO 1\n");

  Demo read;
  ReadError error;
  ASSERT_TRUE(ReadDemo(file, &read, &error)) << error.reason << " at " << error.offset;
  EXPECT_EQ(read.header.startTick, made.header.startTick);
  EXPECT_EQ(read.header.table, made.header.table);
  EXPECT_EQ(read.header.build, "headless");
  EXPECT_EQ(read.header.language, "fa");
  EXPECT_EQ(read.trailer.frames, 31u);
  EXPECT_EQ(read.trailer.rounds, made.trailer.rounds);
  EXPECT_EQ(read.trailer.table, made.trailer.table);
  EXPECT_EQ(read.channels, made.channels);
}

TEST(DemoFileTest, ClockReadingsSurviveWrapAndLargeSteps) {
  const std::vector<DWORD> ticks{0, 0, 14, 15, 16, 4294967295u, 0, 33, 100000, 100001, 99999, 7};
  demo::ClockWriter writer;
  for (DWORD tick : ticks) writer.Add(tick);
  const std::string bytes = writer.Finish();
  demo::ClockReader reader(bytes, 0);
  std::vector<DWORD> read;
  DWORD tick = 0;
  while (reader.Next(&tick)) read.push_back(tick);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(read, ticks);
  // A reading a polling loop takes within the same or the next few
  // milliseconds costs half a byte.
  demo::ClockWriter steady;
  for (DWORD t = 0; t < 1000; ++t) steady.Add(t / 3);
  EXPECT_LE(steady.Finish().size(), 502u);
}

TEST(DemoFileTest, EveryCutIsRefusedWithAnOffsetInsideTheFile) {
  const std::string file = WriteDemo(SmallDemo());
  for (std::size_t length = 0; length < file.size(); ++length) {
    Demo read;
    ReadError error;
    ASSERT_FALSE(ReadDemo(std::string_view(file).substr(0, length), &read, &error)) << "cut at " << length;
    EXPECT_FALSE(error.reason.empty());
    EXPECT_LE(error.offset, length) << error.reason;
  }
}

TEST(DemoFileTest, EveryBitFlipOfTheHeaderIsRefused) {
  const std::string file = WriteDemo(SmallDemo());
  const std::size_t headerEnd = file.find('\n', file.find('\n') + 1) + 1;
  for (std::size_t at = 0; at < headerEnd; ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = file;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      Demo read;
      ReadError error;
      ASSERT_FALSE(ReadDemo(flipped, &read, &error)) << "byte " << at << " bit " << bit;
      EXPECT_FALSE(error.reason.empty());
    }
  }
}

struct Edit {
  const char* name;
  std::string (*apply)(std::string file);
  const char* reason;  // a part of the reason given
};

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const Edit edits[] = {
    {"not a demo", [](std::string) { return std::string("GIF89a......"); }, "not a Vantorel demo"},
    {"an unknown version", [](std::string f) { return Resealed(ReplaceFirst(f, "DEMO 1\n", "DEMO 2\n")); },
     "unknown demo version"},
    {"a frame count of 2^31",
     [](std::string f) { return Resealed(ReplaceFirst(f, "\"frames\":31", "\"frames\":2147483648")); },
     "\"frames\""},
    {"a check count unlike the body's",
     [](std::string f) { return Resealed(ReplaceFirst(f, "\"checks\":2", "\"checks\":3")); }, "checks"},
    {"an unknown build", [](std::string f) { return Resealed(ReplaceFirst(f, "headless", "amiga")); },
     "unknown build"},
    {"an unknown language",
     [](std::string f) { return Resealed(ReplaceFirst(f, "\"language\":\"fa\"", "\"language\":\"de\"")); },
     "unknown language \"de\""},
    {"a language that is not text",
     [](std::string f) { return Resealed(ReplaceFirst(f, "\"language\":\"fa\"", "\"language\":1")); },
     "\"language\" is missing or not text"},
    {"a body longer than the file",
     [](std::string f) {
       const std::size_t at = f.find("body ");
       const std::size_t end = f.find('\n', at);
       return Resealed(f.substr(0, at) + "body 99999 99999" + f.substr(end));
     },
     "cut short"},
    {"a packed body",
     [](std::string f) {
       const std::size_t at = f.find("body ");
       const std::size_t space = f.find(' ', at + 5);
       return Resealed(f.substr(0, space) + " 1" + f.substr(f.find('\n', space)));
     },
     "packed"},
    {"a damaged byte", [](std::string f) { return ReplaceFirst(f, "\"score\":-5", "\"score\":95"); },
     "checksum"},
    {"no checksum", [](std::string f) { return f.substr(0, f.rfind("crc32 ")); }, "cut short"},
    {"a table of four",
     [](std::string f) { return Resealed(ReplaceFirst(f, "[900,500,0,0,0]", "[900,500,0,0]")); },
     "table of five"},
};

// The language is written always and read when there: a demo from before
// it had one was played with the Persian pictures.
TEST(DemoFileTest, LanguageIsKeptAndAbsentMeansPersian) {
  Demo made = SmallDemo();
  made.header.language = "en";
  const std::string english = WriteDemo(made);
  EXPECT_NE(english.find(",\"language\":\"en\"}\n"), std::string::npos);
  Demo read;
  ReadError error;
  ASSERT_TRUE(ReadDemo(english, &read, &error)) << error.reason;
  EXPECT_EQ(read.header.language, "en");

  const std::string older = Resealed(ReplaceFirst(english, ",\"language\":\"en\"", ""));
  ASSERT_EQ(older.find("language"), std::string::npos);
  ASSERT_TRUE(ReadDemo(older, &read, &error)) << error.reason;
  EXPECT_EQ(read.header.language, "fa");
}

TEST(DemoFileTest, HostileEditsAreRefusedWithTheirReason) {
  const std::string file = WriteDemo(SmallDemo());
  for (const Edit& edit : edits) {
    Demo read;
    ReadError error;
    EXPECT_FALSE(ReadDemo(edit.apply(file), &read, &error)) << edit.name;
    EXPECT_NE(error.reason.find(edit.reason), std::string::npos) << edit.name << ": " << error.reason;
  }
}

TEST(DemoFileTest, AHugeFileIsRefusedWithoutReadingIt) {
  std::string huge = WriteDemo(SmallDemo());
  huge.resize(100u << 20, 'x');
  Demo read;
  ReadError error;
  EXPECT_FALSE(ReadDemo(huge, &read, &error));
  EXPECT_NE(error.reason.find("larger than any demo"), std::string::npos) << error.reason;
}

TEST(DemoFileTest, ValuesOutOfRangeInTheBodyAreRefused) {
  Demo made = SmallDemo();
  // An event kind beyond the last, a key state other than up or down.
  made.channels[demo::EventChannel] = std::string("\x00\x63", 2);
  Demo read;
  ReadError error;
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
  EXPECT_NE(error.reason.find("out of range"), std::string::npos) << error.reason;

  made = SmallDemo();
  made.channels[demo::KeyChannel] = std::string("\x00\x25\x02", 3);
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
  // A clock that claims more readings than its bytes can hold.
  made = SmallDemo();
  made.channels[demo::ClockChannel] = std::string("\xff\xff\x03\x00", 4);
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
}

}  // namespace
