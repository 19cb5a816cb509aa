// The demo file: everything a game's path depended on, and the checks that
// prove a replay followed it.
//
// A demo is readable from both ends with plain tools:
//
//   VANTOREL DEMO 1                           the format and its version
//   {"game":"1.0.0","build":"linux",...}      the header: one line of JSON
//   body <stored bytes> <raw bytes>           the body's size, then the body and a newline
//   {"frames":1234,"rounds":[...],...}        the trailer: one line of JSON
//   crc32 1a2b3c4d                            CRC-32 of every byte before this line
//
// The body holds the values the host handed the layer, one channel per kind
// of value, each in the order the layer asked for them, and the checks taken
// while recording. Values that repeat are stored once, with the number of
// calls that saw them unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// The format's own plain types: the values a host hands the layer, as the
// file stores them. The recorder converts the host's types to these.
using Tick = std::uint32_t;  // a reading of the millisecond clock, wrapping at 32 bits
// Stored as their number: the order never changes, and a new kind comes last
// (PauseKey, the player's pause key, came after the first demos were made).
enum class EventKind : std::uint8_t {
  Activate,
  Deactivate,
  Close,
  Expose,
  MouseMove,
  MouseDown,
  MouseUp,
  PauseKey
};
struct Event {
  EventKind kind = EventKind::Activate;
  int x = 0;  // client coordinates for mouse events
  int y = 0;
  bool left = true;  // which button, for MouseDown and MouseUp
};
struct JoystickReading {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
  std::uint32_t buttons = 0;
  bool operator==(const JoystickReading&) const = default;
};

constexpr int formatVersion = 1;
// A check every this many frames, and one at the end.
constexpr int checkEvery = 30;
constexpr int tableSize = 5;

// Limits a file must keep to be read at all: they bound the work a hostile
// demo can cause by its size. Ten hours of play fit many times over.
constexpr std::size_t largestFile = 16u << 20;
constexpr std::size_t largestBody = 16u << 20;
constexpr std::uint32_t mostFrames = 4'000'000;
constexpr std::size_t mostRounds = 100'000;

// What a host can hand the layer within one pass of the program's loop (from
// one look at the message queue that finds it empty to the next): a demo
// that asks for more was not recorded from a host, and is refused before it
// plays. SDL's own queue holds 65,535 events, the most one look can drain; a
// pass's later looks follow within microseconds. A window manager's storm
// when the focus changes brings a few dozen exposures and focus events, and
// only an exposure taken in a look of its own makes the game repaint again.
constexpr std::uint64_t mostEventsInAPass = 65'535;
constexpr std::uint64_t mostLooksInAPass = mostEventsInAPass + 1;
constexpr std::uint64_t mostRepaintsInAPass = 256;

using Table = std::array<int, tableSize>;

struct Round {
  int score = 0;
  int lives = 0;
  bool baseFell = false;
  bool operator==(const Round&) const = default;
};

struct Header {
  std::string game;      // the game's version
  std::string build;     // "linux", "web" or "headless"
  Tick startTick = 0;    // the tick the random numbers were seeded with
  Table table{};         // the high scores the game read at start
  std::string recorded;  // when, in UTC (ISO 8601); informative only
  // The language of the pictures it was played with, "fa" or "en": their
  // words are in the checks' pixels. Older demos have none, and were "fa".
  std::string language = "fa";
  // The score table's session the game was played in, whose seed is
  // startTick; empty for a game of the player's own (older demos have none).
  std::string session;
};

// A session's token as the score table hands it out and a header holds it:
// 1 to 128 of A-Z, a-z, 0-9, '.', '_' and '-'.
constexpr std::size_t longestSession = 128;
bool IsSessionToken(std::string_view token);

struct Trailer {
  std::uint32_t frames = 0;
  std::vector<Round> rounds;  // each finished round, in order
  Table table{};              // the high scores at the end
  std::uint32_t checks = 0;   // how many checks the body holds
};

// What a check compares: the window's pixels and the game's standing.
struct Check {
  std::uint32_t frame = 0;
  std::uint64_t pixels = 0;
  int score = 0;
  int lives = 0;
  int baseHitPoints = 0;
};

// The sound channel holds whether the last sound was still playing, each
// time a sound that must not cut another asked. The idle channel counts the looks at the message queue that
// the host made while the program had given it the processor (a test driver delivering a focus change at
// once): they are made again at the same moments.
enum Channel {
  ClockChannel,
  EventChannel,
  KeyChannel,
  JoystickChannel,
  ScreenChannel,
  IdleChannel,
  SoundChannel,
  CheckChannel,
  channelCount
};

struct Demo {
  Header header;
  std::array<std::string, channelCount> channels;
  Trailer trailer;
};

// What is wrong with a file that is not a readable demo, and where.
struct ReadError {
  std::size_t offset = 0;
  std::string reason;
};

std::string WriteDemo(const Demo& demo);
// Reads and checks the container, the header, the trailer and every value in
// the body; true only if all of it is sound and could have been recorded: the
// last check lies at the trailer's last frame, the clock has a reading for
// each frame, and no pass of the loop takes more from the host than a host
// can give (mostEventsInAPass and the rest).
bool ReadDemo(std::string_view bytes, Demo* demo, ReadError* error);

// CRC-32 (IEEE 802.3, as zlib and PNG compute it) of the bytes: the
// checksum on a demo's last line.
std::uint32_t Crc32(std::string_view bytes);

// ---- Channels ------------------------------------------------------------------
// Writers append to a channel's bytes; readers take values back in the same
// order and report where a value is cut or out of range.

class ChannelWriter {
 public:
  explicit ChannelWriter(std::string* bytes) : bytes_(bytes) {}
  void Unsigned(std::uint64_t value);
  void Signed(std::int64_t value);
  void Byte(std::uint8_t value) { bytes_->push_back(static_cast<char>(value)); }
  void Word64(std::uint64_t value);

 private:
  std::string* bytes_;
};

class ChannelReader {
 public:
  ChannelReader() = default;
  // `base` is the channel's offset in the file, for error reports.
  ChannelReader(std::string_view bytes, std::size_t base) : bytes_(bytes), base_(base) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::size_t Used() const { return at_; }
  bool Unsigned(std::uint64_t* value, std::uint64_t largest);
  bool Signed(std::int64_t* value, std::int64_t smallest, std::int64_t largest);
  bool Byte(std::uint8_t* value, std::uint8_t largest);
  bool Word64(std::uint64_t* value);
  bool Failed() const { return !error_.reason.empty(); }
  const ReadError& Error() const { return error_; }
  void Fail(const std::string& reason);

 private:
  std::string_view bytes_;
  std::size_t base_ = 0;
  std::size_t at_ = 0;
  ReadError error_;
};

// The clock: each reading as its difference from the one before (the first
// from 0), four bits for the small differences that a polling loop sees
// most, eight more for the rest. The channel starts with the number of
// readings.
class ClockWriter {
 public:
  void Add(Tick tick);
  std::string Finish() const;
  std::uint64_t Count() const { return count_; }

 private:
  void Nibble(unsigned value);
  std::string nibbles_;
  bool half_ = false;
  std::uint64_t count_ = 0;
  Tick last_ = 0;
};

class ClockReader {
 public:
  ClockReader() = default;
  ClockReader(std::string_view bytes, std::size_t base);
  bool Next(Tick* tick);
  std::uint64_t Left() const { return left_; }
  bool Failed() const { return reader_.Failed() || !error_.reason.empty(); }
  ReadError Error() const { return reader_.Failed() ? reader_.Error() : error_; }

 private:
  bool Nibble(unsigned* value);
  ChannelReader reader_;
  std::string_view bytes_;
  std::size_t base_ = 0;
  std::size_t byte_ = 0;
  bool half_ = false;
  std::uint64_t left_ = 0;
  Tick last_ = 0;
  ReadError error_;
};

// One record of a channel that stores only changes: how many calls before it
// were answered with the value unchanged, then the new value.
struct EventRecord {
  std::uint64_t skip = 0;
  Event event;
};
struct KeyRecord {
  std::uint64_t skip = 0;
  std::uint8_t virtualKey = 0;
  bool down = false;
};
struct JoystickRecord {
  std::uint64_t skip = 0;
  bool present = false;
  JoystickReading reading{};
};
struct ScreenRecord {
  std::uint64_t skip = 0;
  int width = 0;
  int height = 0;
};
struct SoundRecord {
  std::uint64_t skip = 0;
  bool playing = false;
};
struct IdleRecord {
  std::uint64_t skip = 0;
  std::uint32_t looks = 0;  // at least 1
};

void WriteEvent(ChannelWriter& out, const EventRecord& record);
void WriteKey(ChannelWriter& out, const KeyRecord& record);
void WriteJoystick(ChannelWriter& out, const JoystickRecord& record);
void WriteScreen(ChannelWriter& out, const ScreenRecord& record);
void WriteIdle(ChannelWriter& out, const IdleRecord& record);
void WriteSound(ChannelWriter& out, const SoundRecord& record);
void WriteCheck(ChannelWriter& out, std::uint32_t previousFrame, const Check& check);

bool ReadEvent(ChannelReader& in, EventRecord* record);
bool ReadKey(ChannelReader& in, KeyRecord* record);
bool ReadJoystick(ChannelReader& in, JoystickRecord* record);
bool ReadScreen(ChannelReader& in, ScreenRecord* record);
bool ReadIdle(ChannelReader& in, IdleRecord* record);
bool ReadSound(ChannelReader& in, SoundRecord* record);
bool ReadCheck(ChannelReader& in, std::uint32_t previousFrame, Check* check);

// A fast hash of the window's pixels, the same on every build.
std::uint64_t HashPixels(const std::uint32_t* pixels, std::size_t count);

}  // namespace demo
