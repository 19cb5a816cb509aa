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
  for (demo::Tick tick : {4294967000u, 4294967000u, 4294967034u, 4294967035u, 10u, 10u, 44u}) clock.Add(tick);
  // A reading for each of the 31 frames, at least.
  for (demo::Tick tick = 45; tick < 45 + 31; ++tick) clock.Add(tick);
  made.channels[demo::ClockChannel] = clock.Finish();
  demo::ChannelWriter events(&made.channels[demo::EventChannel]);
  demo::Event activate;
  activate.kind = demo::EventKind::Activate;
  demo::WriteEvent(events, demo::EventRecord{3, activate});
  demo::ChannelWriter keys(&made.channels[demo::KeyChannel]);
  constexpr std::uint8_t left = 0x25;
  demo::WriteKey(keys, demo::KeyRecord{1, left, true});
  demo::WriteKey(keys, demo::KeyRecord{7, left, false});
  demo::ChannelWriter joystick(&made.channels[demo::JoystickChannel]);
  demo::WriteJoystick(joystick, demo::JoystickRecord{0, true, demo::JoystickReading{100, 65535, 0, 1}});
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
  char line[32];
  std::snprintf(line, sizeof line, "crc32 %08x\n", static_cast<unsigned>(demo::Crc32(file)));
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

TEST(DemoFileTest, TheChecksumIsCrc32) {
  EXPECT_EQ(demo::Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(demo::Crc32(""), 0u);
}

TEST(DemoFileTest, ClockReadingsSurviveWrapAndLargeSteps) {
  const std::vector<demo::Tick> ticks{0, 0, 14, 15, 16, 4294967295u, 0, 33, 100000, 100001, 99999, 7};
  demo::ClockWriter writer;
  for (demo::Tick tick : ticks) writer.Add(tick);
  const std::string bytes = writer.Finish();
  demo::ClockReader reader(bytes, 0);
  std::vector<demo::Tick> read;
  demo::Tick tick = 0;
  while (reader.Next(&tick)) read.push_back(tick);
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(read, ticks);
  // A reading a polling loop takes within the same or the next few
  // milliseconds costs half a byte.
  demo::ClockWriter steady;
  for (demo::Tick t = 0; t < 1000; ++t) steady.Add(t / 3);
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

TEST(DemoFileTest, ASessionIsKeptWrittenOnlyWhenSetAndReadStrictly) {
  Demo made = SmallDemo();
  const std::string without = WriteDemo(made);
  EXPECT_EQ(without.find("session"), std::string::npos);
  const std::string longest(demo::longestSession, 'z');
  for (const std::string& token : {std::string("a"), std::string("Ab-9_x.Y"), longest}) {
    made.header.session = token;
    Demo read;
    ReadError error;
    ASSERT_TRUE(ReadDemo(WriteDemo(made), &read, &error)) << token << ": " << error.reason;
    EXPECT_EQ(read.header.session, token);
  }
  // Whatever stands in for the token, the header is refused by it.
  made.header.session = "SESSION";
  const std::string file = WriteDemo(made);
  for (const std::string& token :
       {std::string("\"\""), std::string("\"a b\""), std::string("\"a/b\""), std::string("\"\\u00e9\""),
        "\"" + longest + "z\"", std::string("7"), std::string("true"), std::string("[\"a\"]")}) {
    Demo read;
    ReadError error;
    EXPECT_FALSE(ReadDemo(Resealed(ReplaceFirst(file, "\"SESSION\"", token)), &read, &error)) << token;
    // Text beyond printable ASCII is refused already as JSON a demo never holds.
    const bool named =
        error.reason.find("\"session\"") != std::string::npos || error.reason == "the header is not valid";
    EXPECT_TRUE(named) << token << ": " << error.reason;
  }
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

// An event channel of `count` events of one kind, each `skip` calls after the
// one before: 0 for all in one look at the queue, 1 for one a look.
std::string Events(std::size_t count, demo::EventKind kind, std::uint64_t skip) {
  std::string bytes;
  demo::ChannelWriter out(&bytes);
  demo::Event event;
  event.kind = kind;
  for (std::size_t i = 0; i < count; ++i) demo::WriteEvent(out, demo::EventRecord{i ? skip : 1, event});
  return bytes;
}

// `count` looks with two events each, and a look with none after each.
std::string Pairs(std::size_t count, demo::EventKind kind) {
  std::string bytes;
  demo::ChannelWriter out(&bytes);
  demo::Event event;
  event.kind = kind;
  for (std::size_t i = 0; i < count; ++i) {
    demo::WriteEvent(out, demo::EventRecord{2, event});
    demo::WriteEvent(out, demo::EventRecord{0, event});
  }
  return bytes;
}

TEST(DemoFileTest, PassesNoHostCouldGiveAreRefusedBeforePlay) {
  using demo::EventKind;
  struct Case {
    const char* name;
    std::string events;
    std::uint32_t frames;  // what the trailer claims; 0 for the fixture's own
    const char* reason;    // a part of the reason, or null when the demo is sound
  };
  const Case cases[] = {
      // A 1 MiB file whose every look brings an exposure, so every look repaints.
      {"an exposure in each of 515,000 looks", Events(515'000, EventKind::Expose, 1), 4'000'000, "repaints"},
      {"70,000 mouse moves in one look", Events(70'000, EventKind::MouseMove, 0), 0, "events"},
      {"70,000 mouse moves, one a look", Events(70'000, EventKind::MouseMove, 1), 0, "events"},
      // Two moves a look: the look after takes the second one's message, so no look finds the queue empty.
      {"70,000 mouse moves, two a look and an empty look between", Pairs(35'000, EventKind::MouseMove), 0,
       "events"},
      // What play gives: a move in each frame's first look, the next look finds the queue empty.
      {"a move a frame for 20,000 frames", Events(20'000, EventKind::MouseMove, 2), 0, nullptr},
      {"a window manager's storm of 200 exposures and focus changes",
       Events(100, EventKind::Expose, 0) + Events(100, EventKind::Deactivate, 0), 0, nullptr},
      {"an exposure in each of 200 looks", Events(200, EventKind::Expose, 1), 0, nullptr},
  };
  for (const Case& c : cases) {
    Demo made = SmallDemo();
    made.channels[demo::EventChannel] = c.events;
    if (c.frames) made.trailer.frames = c.frames;
    const std::string file = WriteDemo(made);
    Demo read;
    ReadError error;
    if (!c.reason) {
      EXPECT_TRUE(ReadDemo(file, &read, &error)) << c.name << ": " << error.reason;
      continue;
    }
    ASSERT_FALSE(ReadDemo(file, &read, &error)) << c.name;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.name << ": " << error.reason;
    const std::size_t events = file.find(c.events);
    EXPECT_GT(error.offset, events) << c.name;
    EXPECT_LT(error.offset, events + c.events.size()) << c.name;
  }
}

TEST(DemoFileTest, TheTrailersFramesMustBeTheBodys) {
  Demo made = SmallDemo();
  made.trailer.frames = 36;  // the last check lies at 31
  Demo read;
  ReadError error;
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
  EXPECT_NE(error.reason.find("last check"), std::string::npos) << error.reason;

  made = SmallDemo();
  demo::ClockWriter few;
  few.Add(10);
  made.channels[demo::ClockChannel] = few.Finish();
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
  EXPECT_NE(error.reason.find("readings for 31 frames"), std::string::npos) << error.reason;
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
  made.channels[demo::EventChannel] = std::string("\x00\x08", 2);  // the first kind after PauseKey
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));

  made = SmallDemo();
  made.channels[demo::KeyChannel] = std::string("\x00\x25\x02", 3);
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
  // A clock that claims more readings than its bytes can hold.
  made = SmallDemo();
  made.channels[demo::ClockChannel] = std::string("\xff\xff\x03\x00", 4);
  EXPECT_FALSE(ReadDemo(WriteDemo(made), &read, &error));
}

}  // namespace
