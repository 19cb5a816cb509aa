/*
 * Turns a recorded demo into the bytes of a file and back, refusing a file that is damaged or
 * contradicts itself. WriteDemo joins a version line, a JSON header, a binary body of
 * length-prefixed channels, a JSON trailer and a checksum line. ReadDemo tests the checksum first,
 * then parses those parts in order, cuts the body into channels and has CheckBody read through
 * them. Channel records carry no tags or lengths, so a record's Write and Read functions must
 * agree on field order and encoding. Failure is reported as false, with a file offset and a reason
 * in ReadError.
 */
#include "demo/format/demo_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "demo/format/demo_json.h"

namespace demo {
namespace {

// The trailing space belongs to the tag: the version number follows it directly, and ReadDemo
// compares the whole line with the tag and number joined.
constexpr std::string_view magic = "VANTOREL DEMO ";
constexpr std::string_view bodyTag = "body ";
// With its space the tag is 6 bytes, so the last line is 6 + 8 hex digits + 1 newline = 15 bytes.
// ReadDemo finds it by counting back from the end of the file.
constexpr std::string_view crcTag = "crc32 ";
// The longest header or trailer line read; a trailer of many rounds is long.
constexpr std::size_t longestLine = 8u << 20;
// ReadEvent refuses a kind code above this one, so a kind numbered after PauseKey could be written
// but not read back until this is changed.
constexpr int largestKind = static_cast<int>(EventKind::PauseKey);
// The limit holds in both directions: ReadEvent takes x and y from -1048576 to 1048576, which fits
// an int, so narrowing them loses nothing.
constexpr std::int64_t largestCoordinate = 1 << 20;
constexpr std::int64_t largestScreenSide = 1 << 20;
// Bounds scores, lives and base hit points on either side of zero. A billion is below the largest
// 32-bit int, 2147483647, so the casts to int after a range check keep the value.
constexpr std::int64_t largestStanding = 1'000'000'000;

}  // namespace

// The common reflected CRC-32: it starts from all ones and inverts the result at the end. The text
// "123456789" gives cbf43926, a quick test after any change here.
std::uint32_t Crc32(std::string_view bytes) {
  // Built on the first call and kept. Each entry is the effect of shifting one byte value through
  // eight steps, so the loop below handles a byte with one lookup.
  static const auto table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  // The loop variable is unsigned char on purpose: a plain char may be signed, and a byte of 0x80
  // or more would then be sign-extended before it meets the checksum.
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// An empty token fails here, so a header that has a "session" member must give it at least one
// character; a demo without a session leaves the member out.
bool IsSessionToken(std::string_view token) {
  if (token.empty() || token.size() > longestSession) return false;
  return std::all_of(token.begin(), token.end(), [](char c) {
    // Plain ranges keep the answer independent of the locale, which isalnum would not.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

namespace {

// Member names here must match the ones ParseHeader asks for. Of these, "language" and "session"
// may be absent when read; the others are required.
std::string HeaderJson(const Header& header) {
  json::Value line{{"game", json::Printable(header.game)},
                   {"build", json::Printable(header.build)},
                   {"startTick", header.startTick},
                   {"table", json::TableValue(header.table)},
                   {"recorded", json::Printable(header.recorded)},
                   {"language", json::Printable(header.language)}};
  // Only when set, so a game without a session writes the bytes it always did.
  if (!header.session.empty()) line["session"] = header.session;
  return line.dump();
}

// The number of checks goes in beside the frames so that CheckBody can compare it with the checks
// it finds in the body.
std::string TrailerJson(const Trailer& trailer) {
  return json::Value{{"frames", trailer.frames},
                     {"rounds", json::RoundsValue(trailer.rounds)},
                     {"table", json::TableValue(trailer.table)},
                     {"checks", trailer.checks}}
      .dump();
}

// Reads a line that ends in '\n' from `at`; false when there is none.
bool Line(std::string_view bytes, std::size_t at, std::string_view* line) {
  const std::size_t end = bytes.find('\n', at);
  // A missing newline and a line over the limit give the same answer, so callers report both as a
  // cut or misplaced line. The newline is not part of `line`, which is why callers step on by its
  // size plus one.
  if (end == std::string_view::npos || end - at > longestLine) return false;
  *line = bytes.substr(at, end - at);
  return true;
}

// Returns false whatever happens, so a caller can report and leave in one statement. A null
// `error` drops the report without changing the outcome.
bool Fail(ReadError* error, std::size_t offset, std::string reason) {
  if (error) *error = ReadError{offset, std::move(reason)};
  return false;
}

// Field readers for the header and trailer: each names what is wrong.
struct Fields {
  // Held by reference: the parsed value must outlive this reader and the pointers that Member
  // hands out.
  const json::Value& object;
  std::size_t offset;
  ReadError* error;

  bool Number(std::string_view name, std::int64_t lowest, std::int64_t highest, std::int64_t* out) const {
    const json::Value* v = Member(name);
    // The type is tested before the number is taken out, and `out` is written after the last test,
    // so a failed read leaves the caller's value as it was.
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() < lowest || v->get<std::int64_t>() > highest)
      return Fail(error, offset, "\"" + std::string(name) + "\" is missing or out of range");
    *out = v->get<std::int64_t>();
    return true;
  }
  bool Text(std::string_view name, std::string* out) const {
    const json::Value* v = Member(name);
    if (!v || !v->is_string())
      return Fail(error, offset, "\"" + std::string(name) + "\" is missing or not text");
    *out = v->get<std::string>();
    return true;
  }
  bool ScoreTable(std::string_view name, Table* out) const {
    const json::Value* v = Member(name);
    // The size must match exactly before the loop indexes the array. The entries are written as
    // they are read, so a bad third score leaves the first two already in `out`.
    if (!v || !v->is_array() || v->size() != tableSize)
      return Fail(error, offset, "\"" + std::string(name) + "\" is not a table of five scores");
    for (int i = 0; i < tableSize; ++i) {
      const json::Value& item = (*v)[i];
      if (!item.is_number_integer() || item.get<std::int64_t>() < -99999 || item.get<std::int64_t>() > 999999)
        return Fail(error, offset, "\"" + std::string(name) + "\" holds a score out of range");
      (*out)[i] = item.get<int>();
    }
    return true;
  }
  const json::Value* Member(std::string_view name) const {
    // Answering null for something that is not an object lets ParseTrailer look up "baseFell" in a
    // list item before it has tested what the item is.
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
  }
};

bool ParseObjectLine(std::string_view line, std::size_t offset, const char* what, json::Value* value,
                     ReadError* error) {
  // The parser sets `at` to a place within the line; adding the line's own offset turns it into a
  // place in the file.
  std::size_t at = 0;
  if (!json::Parse(line, value, &at))
    return Fail(error, offset + at, std::string("the ") + what + " is not valid");
  if (!value->is_object()) return Fail(error, offset, std::string("the ") + what + " is not an object");
  return true;
}

bool ParseHeader(std::string_view line, std::size_t offset, Header* header, ReadError* error) {
  json::Value value;
  if (!ParseObjectLine(line, offset, "header", &value, error)) return false;
  const Fields fields{value, offset, error};
  std::int64_t tick = 0;
  // The fields are read in this order and the first failure ends the chain, so a header with
  // several faults is reported by the first of them.
  if (!fields.Text("game", &header->game) || !fields.Text("build", &header->build) ||
      !fields.Number("startTick", 0, 0xFFFFFFFFll, &tick) || !fields.ScoreTable("table", &header->table) ||
      !fields.Text("recorded", &header->recorded))
    return false;
  if (header->build != "linux" && header->build != "web" && header->build != "headless")
    return Fail(error, offset, "unknown build \"" + header->build + "\"");
  // A header without "language" is read as "fa". The default is set before the lookup, and a
  // member that is present but not text is still an error, not a reason to fall back.
  header->language = "fa";
  if (fields.Member("language") && !fields.Text("language", &header->language)) return false;
  if (header->language != "fa" && header->language != "en")
    return Fail(error, offset, "unknown language \"" + header->language + "\"");
  header->session.clear();
  if (fields.Member("session") && !fields.Text("session", &header->session)) return false;
  // Tested only when the member is present, since the empty string that stands for no session
  // would fail the token test.
  if (fields.Member("session") && !IsSessionToken(header->session))
    return Fail(error, offset, "\"session\" is not a session's token");
  header->startTick = static_cast<Tick>(tick);
  return true;
}

// Rounds are appended to what `trailer` already holds, so it must arrive with an empty list;
// ReadDemo sees to that by resetting the whole demo first.
bool ParseTrailer(std::string_view line, std::size_t offset, Trailer* trailer, ReadError* error) {
  json::Value value;
  if (!ParseObjectLine(line, offset, "trailer", &value, error)) return false;
  const Fields fields{value, offset, error};
  std::int64_t frames = 0;
  std::int64_t checks = 0;
  // At least one check is required because CheckBody wants the last check on the last frame: a
  // demo of 0 frames still carries one, at frame 0. The upper limit allows one for every
  // checkEvery frames and one more.
  if (!fields.Number("frames", 0, mostFrames, &frames) || !fields.ScoreTable("table", &trailer->table) ||
      !fields.Number("checks", 1, mostFrames / checkEvery + 1, &checks))
    return false;
  const json::Value* rounds = fields.Member("rounds");
  if (!rounds || !rounds->is_array() || rounds->size() > mostRounds)
    return Fail(error, offset, "\"rounds\" is not a list of rounds");
  for (const json::Value& item : *rounds) {
    std::int64_t score = 0;
    std::int64_t lives = 0;
    const Fields round{item, offset, error};
    // `fell` points into the parsed value and is read again when the round is stored, after both
    // numbers have passed.
    const json::Value* fell = round.Member("baseFell");
    if (!item.is_object() || !fell || !fell->is_boolean())
      return Fail(error, offset, "a round is not an object with \"baseFell\"");
    if (!round.Number("score", -largestStanding, largestStanding, &score) ||
        !round.Number("lives", -largestStanding, largestStanding, &lives))
      return false;
    trailer->rounds.push_back(Round{static_cast<int>(score), static_cast<int>(lives), fell->get<bool>()});
  }
  trailer->frames = static_cast<std::uint32_t>(frames);
  trailer->checks = static_cast<std::uint32_t>(checks);
  return true;
}

// Decimal digits only, no sign or leading zero, at most `largest`.
bool ParseSize(std::string_view text, std::size_t largest, std::size_t* size) {
  // A lone "0" passes, while "", "007" and "+7" do not, so a size has a single spelling.
  if (text.empty() || text.size() > 12 || (text[0] == '0' && text.size() > 1)) return false;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value > largest) return false;
  *size = value;
  return true;
}

// The passes of the program's loop as the event channel shows them. Each
// look at the message queue takes the host's events until there is none (a
// call answered "unchanged"), then hands the program one message if there is
// one; a look that finds none ends the pass. Only what the events bring is
// counted (the program's own messages would make a pass longer still), so
// what is found here is at most what the replay would meet.
class PassCounter {
 public:
  // `looks` looks end, the first holding the events taken since the last.
  bool LooksEnd(std::uint64_t looks, std::size_t offset, ReadError* error) {
    // A skip of 0 means the next event came in the same look as the one before, so nothing has
    // ended yet.
    if (looks == 0) return true;
    // The first look is handled apart from the rest because it is the one that may turn an
    // exposure into a due repaint.
    if (!EndLook(offset, error)) return false;
    // The rest hold no events: each takes a queued message, until none is left.
    const std::uint64_t empty = looks - 1;
    // A due repaint counts as one waiting message, however many exposures led to it.
    const std::uint64_t waiting = queued_ + (paint_ ? 1 : 0);
    if (empty == 0) return true;
    // With 3 mouse messages queued and 3 looks, EndLook takes one and leaves 2 for the other 2
    // looks, so the pass goes on with an empty queue. With 5 looks, 4 remain for 2 messages: 2 are
    // counted, then a look finds nothing and the pass ends.
    if (empty <= waiting) {
      const std::uint64_t fromQueue = std::min(empty, queued_);
      queued_ -= fromQueue;
      // More looks than queued messages means the last of them took the repaint, which comes after
      // the other messages.
      if (empty > fromQueue) paint_ = false;
      return Looked(empty, offset, error);
    }
    // The looks that found a message still count against the limit of the pass they belong to, so
    // they are added before NewPass clears the total. Any empty looks beyond the first are passes
    // with nothing in them and need no further work.
    if (!Looked(waiting, offset, error)) return false;
    NewPass();
    return true;
  }

  bool Take(const Event& event, std::size_t offset, ReadError* error) {
    // Counted before the kind is looked at, so events that queue no message, such as Activate or
    // PauseKey, use up the limit as well.
    if (++events_ > mostEventsInAPass)
      return Fail(error, offset, "more events in one pass of the loop than a host can give");
    switch (event.kind) {
      case EventKind::Expose:
        // An exposure is only noted here and becomes a repaint when the look ends, so several
        // within one look make a single repaint.
        exposed_ = true;
        break;
      case EventKind::Close:
      case EventKind::MouseMove:
      case EventKind::MouseDown:
      case EventKind::MouseUp:
        ++queued_;
        break;
      case EventKind::Activate:
      case EventKind::Deactivate:
      case EventKind::PauseKey:
        break;
    }
    return true;
  }

 private:
  bool EndLook(std::size_t offset, ReadError* error) {
    // The order of the tests matters: the counter goes up only when there is an exposure and no
    // repaint already due, so exposures that merge into a waiting repaint cost nothing.
    if (exposed_ && !paint_ && ++repaints_ > mostRepaintsInAPass)
      return Fail(error, offset, "more repaints in one pass of the loop than a host can ask for");
    paint_ = paint_ || exposed_;
    exposed_ = false;
    // Queued messages are handed out ahead of a repaint, as Windows does with WM_PAINT. A repaint
    // therefore stays due while mouse messages keep arriving.
    if (queued_ > 0) {
      --queued_;
    } else if (paint_) {
      paint_ = false;
    } else {
      // Nothing was waiting, so this look ended the pass. It is not counted, since the totals have
      // just been cleared for the next one.
      NewPass();
      return true;
    }
    return Looked(1, offset, error);
  }
  bool Looked(std::uint64_t looks, std::size_t offset, ReadError* error) {
    looks_ += looks;
    if (looks_ > mostLooksInAPass)
      return Fail(error, offset,
                  "more looks at the message queue in one pass of the loop than a host can cause");
    return true;
  }
  // Clears the totals but leaves `exposed_` alone; EndLook has already cleared it before it can
  // come here.
  void NewPass() {
    queued_ = 0;
    paint_ = false;
    events_ = 0;
    looks_ = 0;
    repaints_ = 0;
  }

  std::uint64_t queued_ = 0;  // messages the events posted, not yet taken
  bool paint_ = false;        // a repaint is due
  bool exposed_ = false;      // an exposure in the look being taken
  // This and the two totals below cover the current pass only and are held against its limits;
  // NewPass sets them back to 0.
  std::uint64_t events_ = 0;
  std::uint64_t looks_ = 0;
  std::uint64_t repaints_ = 0;
};

// Every value of every channel, read once, so a demo that is cut, damaged or
// impossible anywhere is refused before it is played.
bool CheckBody(const Demo& demo, const std::array<std::size_t, channelCount>& offsets, ReadError* error) {
  // The clock has its own reader because it is packed in half bytes behind a count, where the
  // other channels are runs of byte-based records.
  ClockReader clock(demo.channels[ClockChannel], offsets[ClockChannel]);
  std::uint64_t readings = 0;
  Tick tick = 0;
  while (clock.Left() > 0 && clock.Next(&tick)) ++readings;
  if (clock.Failed()) return Fail(error, clock.Error().offset, clock.Error().reason);

  ChannelReader events(demo.channels[EventChannel], offsets[EventChannel]);
  PassCounter passes;
  while (!events.AtEnd()) {
    // Taken before the record is read, so a limit broken by this event is reported at the record's
    // first byte.
    const std::size_t at = offsets[EventChannel] + events.Used();
    EventRecord event;
    // A failed read only leaves the loop; the reason is picked up from the reader just after it.
    if (!ReadEvent(events, &event)) break;
    // The skipped looks must be ended before the event is taken, because the event belongs to the
    // look that follows them.
    if (!passes.LooksEnd(event.skip, at, error) || !passes.Take(event.event, at, error)) return false;
  }
  if (events.Failed()) return Fail(error, events.Error().offset, events.Error().reason);

  // Reads records until the channel ends or one fails. Each record starts with a number of at
  // least one byte, so a successful read moves on and the loop comes to an end.
  auto drain = [&](Channel channel, auto read) {
    ChannelReader in(demo.channels[channel], offsets[channel]);
    while (!in.AtEnd() && read(in)) {
    }
    if (in.Failed()) return Fail(error, in.Error().offset, in.Error().reason);
    return true;
  };
  KeyRecord key;
  JoystickRecord joystick;
  ScreenRecord screen;
  IdleRecord idle;
  SoundRecord sound;
  if (!drain(KeyChannel, [&](ChannelReader& in) { return ReadKey(in, &key); }) ||
      !drain(JoystickChannel, [&](ChannelReader& in) { return ReadJoystick(in, &joystick); }) ||
      !drain(ScreenChannel, [&](ChannelReader& in) { return ReadScreen(in, &screen); }) ||
      !drain(IdleChannel, [&](ChannelReader& in) { return ReadIdle(in, &idle); }) ||
      !drain(SoundChannel, [&](ChannelReader& in) { return ReadSound(in, &sound); }))
    return false;

  ChannelReader checks(demo.channels[CheckChannel], offsets[CheckChannel]);
  std::uint32_t frame = 0;
  std::uint32_t count = 0;
  while (!checks.AtEnd()) {
    Check check;
    // Frames are stored as steps from the previous check, so the frame last read has to be passed
    // back in. Steps of 60 and 60 give checks at frames 60 and 120.
    if (!ReadCheck(checks, frame, &check)) return Fail(error, checks.Error().offset, checks.Error().reason);
    if (check.frame > demo.trailer.frames)
      return Fail(error, offsets[CheckChannel], "a check lies after the last frame");
    frame = check.frame;
    ++count;
  }
  if (count != demo.trailer.checks)
    return Fail(error, offsets[CheckChannel],
                "the body holds " + std::to_string(count) + " checks where the trailer says " +
                    std::to_string(demo.trailer.checks));
  // Every frame reads the clock.
  if (readings < demo.trailer.frames)
    return Fail(error, offsets[ClockChannel],
                "the clock holds " + std::to_string(readings) + " readings for " +
                    std::to_string(demo.trailer.frames) + " frames");
  // The last check is taken as the last frame ends.
  if (frame != demo.trailer.frames)
    return Fail(error, offsets[CheckChannel],
                "the last check is at frame " + std::to_string(frame) + " where the trailer ends at " +
                    std::to_string(demo.trailer.frames));
  return true;
}

}  // namespace

// ---- Channels ------------------------------------------------------------------

void ChannelWriter::Unsigned(std::uint64_t value) {
  // Seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes AC 02:
  // its low seven bits 2C with the top bit added, then 300 >> 7 = 2. Zero still takes one byte.
  while (value >= 0x80) {
    Byte(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  Byte(static_cast<std::uint8_t>(value));
}

void ChannelWriter::Signed(std::int64_t value) {
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. Without it -1 would take ten bytes.
  Unsigned((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

void ChannelWriter::Word64(std::uint64_t value) {
  // Lowest byte first, by shifts, so the bytes do not depend on the machine's own order.
  for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
}

void ChannelReader::Fail(const std::string& reason) {
  // The first failure is kept: later ones usually follow from it and would hide the place where
  // things went wrong.
  if (error_.reason.empty()) error_ = ReadError{base_ + at_, reason};
}

bool ChannelReader::Unsigned(std::uint64_t* value, std::uint64_t largest) {
  std::uint64_t result = 0;
  // The shift runs 0, 7, ... 63, so a number may take at most ten bytes; one whose tenth byte
  // still asks for more falls out of the loop and is refused.
  for (int shift = 0; shift < 64; shift += 7) {
    if (at_ >= bytes_.size()) {
      Fail("the body is cut short");
      return false;
    }
    const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
    result |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      if (result > largest) {
        // Steps back so that the reported offset is the number's last byte and not the one after
        // it.
        --at_;
        Fail("a value in the body is out of range");
        return false;
      }
      *value = result;
      return true;
    }
  }
  Fail("a number in the body is too long");
  return false;
}

bool ChannelReader::Signed(std::int64_t* value, std::int64_t smallest, std::int64_t largest) {
  std::uint64_t raw = 0;
  if (!Unsigned(&raw, UINT64_MAX)) return false;
  // Undoes the folding in ChannelWriter::Signed: raw 5 gives 2 ^ -1 = -3, and raw 4 gives 2 ^ 0 =
  // 2.
  const auto decoded = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
  if (decoded < smallest || decoded > largest) {
    Fail("a value in the body is out of range");
    return false;
  }
  *value = decoded;
  return true;
}

bool ChannelReader::Byte(std::uint8_t* value, std::uint8_t largest) {
  if (at_ >= bytes_.size()) {
    Fail("the body is cut short");
    return false;
  }
  const auto b = static_cast<std::uint8_t>(bytes_[at_]);
  // Tested before the position moves, so the error points at the offending byte itself.
  if (b > largest) {
    Fail("a value in the body is out of range");
    return false;
  }
  ++at_;
  *value = b;
  return true;
}

bool ChannelReader::Word64(std::uint64_t* value) {
  // The remaining length is found by subtraction rather than by adding 8 to the position, and all
  // eight bytes are known to be there before the first is read.
  if (at_ > bytes_.size() || bytes_.size() - at_ < 8) {
    Fail("the body is cut short");
    return false;
  }
  std::uint64_t result = 0;
  for (int i = 0; i < 8; ++i)
    result |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_ + i])) << (8 * i);
  at_ += 8;
  *value = result;
  return true;
}

// Codes 0 to 14 are a difference of that many milliseconds; 15 is followed
// by the difference in eight nibbles, most significant first.
constexpr unsigned escapeNibble = 15;

void ClockWriter::Nibble(unsigned value) {
  // The high half of a byte is filled first and `half_` says that the low half is still free.
  // ClockReader::Nibble takes them in the same order.
  if (!half_) {
    nibbles_.push_back(static_cast<char>(value << 4));
  } else {
    nibbles_.back() = static_cast<char>(static_cast<unsigned char>(nibbles_.back()) | value);
  }
  half_ = !half_;
}

void ClockWriter::Add(Tick tick) {
  const Tick difference = tick - last_;
  last_ = tick;
  ++count_;
  // After a difference of 3, one of 16 writes F and then 0 0 0 0 0 0 1 0. Together these are ten
  // nibbles, the bytes 3F 00 00 00 10.
  if (difference < escapeNibble) return Nibble(difference);
  Nibble(escapeNibble);
  for (int shift = 28; shift >= 0; shift -= 4) Nibble((difference >> shift) & 0xF);
}

std::string ClockWriter::Finish() const {
  std::string bytes;
  // The count goes in front because an odd number of nibbles leaves an empty low half at the end,
  // which would otherwise read as one more reading with no difference.
  ChannelWriter(&bytes).Unsigned(count_);
  return bytes + nibbles_;
}

ClockReader::ClockReader(std::string_view bytes, std::size_t base) : reader_(bytes, base), base_(base) {
  std::uint64_t count = 0;
  // No reading takes less than half a byte.
  if (!reader_.Unsigned(&count, std::uint64_t(bytes.size()) * 2)) return;
  // The nibbles follow the count.
  const std::size_t countBytes = reader_.Used();
  bytes_ = bytes.substr(countBytes);
  // Moved past the count so that errors found among the nibbles still give offsets in the file.
  base_ = base + countBytes;
  left_ = count;
}

bool ClockReader::Nibble(unsigned* value) {
  if (byte_ >= bytes_.size()) {
    if (error_.reason.empty()) error_ = ReadError{base_ + byte_, "the clock is cut short"};
    return false;
  }
  const auto b = static_cast<unsigned char>(bytes_[byte_]);
  *value = half_ ? (b & 0xF) : (b >> 4);
  // The position moves on only after the low half is used, so the same byte is read twice.
  if (half_) ++byte_;
  half_ = !half_;
  return true;
}

bool ClockReader::Next(Tick* tick) {
  if (left_ == 0 || Failed()) return false;
  unsigned code = 0;
  if (!Nibble(&code)) return false;
  Tick difference = code;
  if (code == escapeNibble) {
    difference = 0;
    for (int i = 0; i < 8; ++i) {
      unsigned part = 0;
      if (!Nibble(&part)) return false;
      // Nibbles arrive most significant first, so each one pushes the earlier ones up by four
      // bits.
      difference = difference << 4 | part;
    }
  }
  // The count, the running tick and the result change only once all nibbles of a reading are in; a
  // cut reading is not handed out.
  --left_;
  last_ += difference;
  *tick = last_;
  return true;
}

void WriteEvent(ChannelWriter& out, const EventRecord& record) {
  out.Unsigned(record.skip);
  out.Byte(static_cast<std::uint8_t>(record.event.kind));
  const auto kind = record.event.kind;
  // Only the mouse kinds carry a position and a button. ReadEvent must test for the same three
  // kinds, or it would take the next record's bytes as coordinates.
  if (kind == EventKind::MouseMove || kind == EventKind::MouseDown || kind == EventKind::MouseUp) {
    out.Signed(record.event.x);
    out.Signed(record.event.y);
    out.Byte(record.event.left ? 1 : 0);
  }
}

bool ReadEvent(ChannelReader& in, EventRecord* record) {
  std::uint8_t kind = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Byte(&kind, largestKind)) return false;
  // Clears what an earlier read into the same record left behind, so kinds without a position do
  // not show the last mouse event's.
  record->event = Event{};
  record->event.kind = static_cast<EventKind>(kind);
  const auto k = record->event.kind;
  if (k == EventKind::MouseMove || k == EventKind::MouseDown || k == EventKind::MouseUp) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint8_t left = 0;
    if (!in.Signed(&x, -largestCoordinate, largestCoordinate) ||
        !in.Signed(&y, -largestCoordinate, largestCoordinate) || !in.Byte(&left, 1))
      return false;
    record->event.x = static_cast<int>(x);
    record->event.y = static_cast<int>(y);
    record->event.left = left != 0;
  }
  return true;
}

void WriteKey(ChannelWriter& out, const KeyRecord& record) {
  out.Unsigned(record.skip);
  out.Byte(record.virtualKey);
  out.Byte(record.down ? 1 : 0);
}

bool ReadKey(ChannelReader& in, KeyRecord* record) {
  std::uint8_t down = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Byte(&record->virtualKey, 0xFF) || !in.Byte(&down, 1))
    return false;
  record->down = down != 0;
  return true;
}

void WriteJoystick(ChannelWriter& out, const JoystickRecord& record) {
  out.Unsigned(record.skip);
  out.Byte(record.present ? 1 : 0);
  // An absent joystick is stored as the skip and a 0 byte, with no axes after it. ReadJoystick
  // stops at the same point, which keeps the next record in step.
  if (!record.present) return;
  out.Unsigned(record.reading.x);
  out.Unsigned(record.reading.y);
  out.Unsigned(record.reading.z);
  out.Unsigned(record.reading.buttons);
}

bool ReadJoystick(ChannelReader& in, JoystickRecord* record) {
  std::uint8_t present = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Byte(&present, 1)) return false;
  record->present = present != 0;
  record->reading = JoystickReading{};
  if (!record->present) return true;
  std::uint64_t x = 0, y = 0, z = 0, buttons = 0;
  if (!in.Unsigned(&x, 0xFFFF) || !in.Unsigned(&y, 0xFFFF) || !in.Unsigned(&z, 0xFFFF) ||
      !in.Unsigned(&buttons, 0xFFFFFFFF))
    return false;
  record->reading.x = static_cast<std::uint32_t>(x);
  record->reading.y = static_cast<std::uint32_t>(y);
  record->reading.z = static_cast<std::uint32_t>(z);
  record->reading.buttons = static_cast<std::uint32_t>(buttons);
  return true;
}

void WriteScreen(ChannelWriter& out, const ScreenRecord& record) {
  // Sizes go through the signed form although the reader refuses negative ones: 800 is folded to
  // 1600 and stored as C0 0C, so ReadScreen has to read it with Signed as well.
  out.Unsigned(record.skip);
  out.Signed(record.width);
  out.Signed(record.height);
}

bool ReadScreen(ChannelReader& in, ScreenRecord* record) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Signed(&width, 0, largestScreenSide) ||
      !in.Signed(&height, 0, largestScreenSide))
    return false;
  record->width = static_cast<int>(width);
  record->height = static_cast<int>(height);
  return true;
}

void WriteIdle(ChannelWriter& out, const IdleRecord& record) {
  out.Unsigned(record.skip);
  out.Unsigned(record.looks);
}

void WriteSound(ChannelWriter& out, const SoundRecord& record) {
  out.Unsigned(record.skip);
  out.Byte(record.playing ? 1 : 0);
}

bool ReadSound(ChannelReader& in, SoundRecord* record) {
  std::uint8_t playing = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Byte(&playing, 1)) return false;
  record->playing = playing != 0;
  return true;
}

// A driver delivers a few changes of focus at a time, never more.
constexpr std::uint64_t mostLooksAtOnce = 64;

bool ReadIdle(ChannelReader& in, IdleRecord* record) {
  std::uint64_t looks = 0;
  if (!in.Unsigned(&record->skip, UINT32_MAX) || !in.Unsigned(&looks, mostLooksAtOnce)) return false;
  // A record of no looks is refused separately because the reader's own limit only bounds the
  // value from above.
  if (looks == 0) {
    in.Fail("a value in the body is out of range");
    return false;
  }
  record->looks = static_cast<std::uint32_t>(looks);
  return true;
}

void WriteCheck(ChannelWriter& out, std::uint32_t previousFrame, const Check& check) {
  // `check.frame` must not be below `previousFrame`: the subtraction is unsigned and would wrap to
  // a huge step instead of going negative.
  out.Unsigned(check.frame - previousFrame);
  // Written at a fixed eight bytes because a hash uses its whole width, and the seven-bit form
  // could need ten.
  out.Word64(check.pixels);
  out.Signed(check.score);
  out.Signed(check.lives);
  out.Signed(check.baseHitPoints);
}

bool ReadCheck(ChannelReader& in, std::uint32_t previousFrame, Check* check) {
  std::uint64_t step = 0;
  std::int64_t score = 0, lives = 0, base = 0;
  if (!in.Unsigned(&step, mostFrames) || !in.Word64(&check->pixels) ||
      !in.Signed(&score, -largestStanding, largestStanding) ||
      !in.Signed(&lives, -largestStanding, largestStanding) ||
      !in.Signed(&base, -largestStanding, largestStanding))
    return false;
  // `step` is 64 bits wide, so the sum cannot wrap before it is compared, and the frame is
  // narrowed only afterwards.
  if (previousFrame + step > mostFrames) {
    in.Fail("a check lies beyond the most frames a demo may hold");
    return false;
  }
  check->frame = static_cast<std::uint32_t>(previousFrame + step);
  check->score = static_cast<int>(score);
  check->lives = static_cast<int>(lives);
  check->baseHitPoints = static_cast<int>(base);
  return true;
}

std::uint64_t HashPixels(const std::uint32_t* pixels, std::size_t count) {
  // Two pixels a step in each of four independent lanes, multiplied in 64
  // bits and folded: a few hundred microseconds for the window, taken once a
  // second of play, and the same on every build.
  constexpr std::uint64_t prime = 0x100000001B3ull;
  // The count is mixed into the first lane, so images of different lengths start from different
  // states even if their pixels are all zero.
  std::uint64_t lanes[4] = {0x9E3779B97F4A7C15ull ^ count, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                            0x27D4EB2F165667C5ull};
  auto pair = [pixels](std::size_t i) {
    // Joined by shifts and not by reading memory as a 64-bit value, so byte order does not change
    // the hash.
    return static_cast<std::uint64_t>(pixels[i]) | static_cast<std::uint64_t>(pixels[i + 1]) << 32;
  };
  std::size_t i = 0;
  // Takes whole groups of eight. For 11 pixels this runs once and the last 3 go one at a time
  // through the loop further down.
  for (; i + 8 <= count; i += 8) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t h = (lanes[lane] ^ pair(i + 2 * lane)) * prime;
      lanes[lane] = h ^ (h >> 29);
    }
  }
  // The lanes are weighted with different powers of the prime, so the same contents in another
  // lane give another hash.
  std::uint64_t hash =
      lanes[0] ^ (lanes[1] * prime) ^ (lanes[2] * prime * prime) ^ (lanes[3] * prime * prime * prime);
  for (; i < count; ++i) hash = (hash ^ pixels[i]) * prime;
  return hash ^ (hash >> 32);
}

// ---- The file --------------------------------------------------------------------

std::string WriteDemo(const Demo& demo) {
  std::string body;
  ChannelWriter out(&body);
  for (const std::string& channel : demo.channels) {
    // The length goes through the writer and the contents are appended directly, both onto `body`,
    // so these two statements must stay in this order. Channels follow in array order, which is
    // how ReadDemo tells them apart.
    out.Unsigned(channel.size());
    body += channel;
  }
  std::string file = std::string(magic) + std::to_string(formatVersion) + "\n";
  file += HeaderJson(demo.header) + "\n";
  // The size is given twice, as stored and as unpacked. They are equal here because nothing is
  // packed, and ReadDemo refuses a body where they differ. The newline after the body is not
  // counted.
  file += std::string(bodyTag) + std::to_string(body.size()) + " " + std::to_string(body.size()) + "\n";
  file += body + "\n";
  file += TrailerJson(demo.trailer) + "\n";
  char crc[16];
  // Covers everything before the checksum line, including the newline that ends the trailer.
  // ReadDemo compares the digits as text, so they must stay lower case and eight wide.
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(file)));
  file += std::string(crcTag) + crc + "\n";
  return file;
}

// `demo` is cleared at the start and filled as parts are read, so after a failure it may be half
// filled; use it only when this returns true.
bool ReadDemo(std::string_view bytes, Demo* demo, ReadError* error) {
  *demo = Demo{};
  if (bytes.size() > largestFile) return Fail(error, largestFile, "the file is larger than any demo");
  std::string_view line;
  std::size_t at = 0;
  // Asked before the first line is looked for, so a foreign file without a newline is called what
  // it is and not a demo cut short.
  if (bytes.substr(0, magic.size()) != magic) return Fail(error, 0, "not a Vantorel demo");
  if (!Line(bytes, 0, &line)) return Fail(error, bytes.size(), "the file is cut short");
  if (line != std::string(magic) + std::to_string(formatVersion))
    return Fail(error, magic.size(),
                "unknown demo version '" + std::string(line.substr(magic.size(), 20)) + "'");
  at = line.size() + 1;

  // The checksum first: a damaged byte anywhere is named as damage, not as
  // whatever it happens to break.
  const std::size_t crcLineLength = crcTag.size() + 8 + 1;
  if (bytes.size() < at + crcLineLength || bytes.back() != '\n')
    return Fail(error, bytes.size(), "the file is cut short");
  const std::size_t crcAt = bytes.size() - crcLineLength;
  const std::string_view crcLine = bytes.substr(crcAt, crcLineLength - 1);
  // The byte before the tag must be a newline; otherwise text that happens to stand 15 bytes from
  // the end could pass as the checksum line.
  if (crcLine.substr(0, crcTag.size()) != crcTag || (crcAt > 0 && bytes[crcAt - 1] != '\n'))
    return Fail(error, crcAt, "the file is cut short (no checksum at its end)");
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x", static_cast<unsigned>(Crc32(bytes.substr(0, crcAt))));
  if (crcLine.substr(crcTag.size()) != expected)
    return Fail(error, crcAt, "the checksum does not match: the file is damaged");

  if (!Line(bytes, at, &line)) return Fail(error, at, "the header is cut short");
  if (!ParseHeader(line, at, &demo->header, error)) return false;
  at += line.size() + 1;

  if (!Line(bytes, at, &line) || line.substr(0, bodyTag.size()) != bodyTag)
    return Fail(error, at, "no body after the header");
  const std::string_view sizes = line.substr(bodyTag.size());
  const std::size_t space = sizes.find(' ');
  std::size_t storedSize = 0;
  std::size_t rawSize = 0;
  if (space == std::string_view::npos || !ParseSize(sizes.substr(0, space), largestBody, &storedSize) ||
      !ParseSize(sizes.substr(space + 1), largestBody, &rawSize))
    return Fail(error, at, "the body's size is not valid");
  if (storedSize != rawSize) return Fail(error, at, "the body is packed in a way this version cannot read");
  at += line.size() + 1;
  // The extra 1 is the newline after the body, which lets `bytes[at]` be read further on. If `at`
  // has passed the checksum the subtraction wraps to a large number, and the second test catches
  // it.
  if (crcAt - at < storedSize + 1 || crcAt < at) return Fail(error, at, "the body is cut short");
  const std::string_view body = bytes.substr(at, storedSize);
  const std::size_t bodyAt = at;
  at += storedSize;
  if (bytes[at] != '\n') return Fail(error, at, "the body does not end where its size says");
  ++at;

  // The trailer must end exactly where the checksum line starts, so no stray lines fit between
  // them.
  if (!Line(bytes, at, &line) || at + line.size() + 1 != crcAt)
    return Fail(error, at, "the trailer is not the line before the checksum");
  if (!ParseTrailer(line, at, &demo->trailer, error)) return false;

  ChannelReader in(body, bodyAt);
  std::array<std::size_t, channelCount> offsets{};
  std::size_t used = 0;
  for (int c = 0; c < channelCount; ++c) {
    std::uint64_t length = 0;
    const std::size_t before = bodyAt + used;
    // A new reader for each length, started at the place reached so far and given that place as
    // its base, so its errors are offsets in the file.
    ChannelReader lengthReader(body.substr(used), before);
    if (!lengthReader.Unsigned(&length, body.size() - used)) {
      return Fail(error, lengthReader.Error().offset, "a channel's length is not valid");
    }
    used += lengthReader.Used();
    // Compared with what is left, not by adding to `used`, so a huge length cannot wrap around and
    // pass.
    if (length > body.size() - used) return Fail(error, before, "a channel runs past the body");
    // Kept for CheckBody, whose readers see one channel at a time and need this to name a place in
    // the file.
    offsets[c] = bodyAt + used;
    demo->channels[c] = std::string(body.substr(used, length));
    used += length;
  }
  if (used != body.size()) return Fail(error, bodyAt + used, "the body holds more than its channels");
  return CheckBody(*demo, offsets, error);
}

}  // namespace demo
