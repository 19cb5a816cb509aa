// Sound effects from WAVE resources: one at a time, SND_NOSTOP yielding to a
// sound that still plays, timed on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"

namespace {

// Builds WAVE images in memory, some of them broken on purpose, serves them as resources and
// checks what PlaySoundA does with them. The builders write the header little-endian, byte by
// byte, and the finished images are listed in one resource module. The fixture resets the headless
// host, starts sounds by id and steps the virtual clock to measure them. The host's log of calls
// then tells which were played, at what tick and with which flags.
void Put16(std::vector<BYTE>& out, unsigned value) {
  out.push_back(BYTE(value));
  out.push_back(BYTE(value >> 8));
}
// The low half goes first: 22050, or 0x5622, becomes 22 56 00 00.
void Put32(std::vector<BYTE>& out, DWORD value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// Copies exactly four characters, so a tag must have at least that many; the closing zero is not
// written.
void PutTag(std::vector<BYTE>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A mono PCM RIFF WAVE image at 22050 samples a second, as the game's sounds are.
std::vector<BYTE> Wave(int bits, DWORD dataBytes) {
  // RIFF chunks are padded to an even length, but the chunk's own size field leaves the pad out:
  // 5383 bytes are stored as 5384 and declared as 5383.
  const DWORD padded = dataBytes + (dataBytes & 1);
  std::vector<BYTE> out;
  PutTag(out, "RIFF");
  // Counts all that follows this field: the WAVE tag (4), the format chunk with its header (8 +
  // 16), the data header (8) and the padded data.
  Put32(out, 4 + 24 + 8 + padded);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, 22050);
  // Bytes per second, by which the playing time is worked out: 44100 for 16 bits, 22050 for 8.
  Put32(out, 22050 * bits / 8);
  Put16(out, bits / 8);
  Put16(out, bits);
  PutTag(out, "data");
  Put32(out, dataBytes);
  out.resize(out.size() + padded, 0x80);
  return out;
}

// Cuts off the last 100 bytes but leaves the header alone, so the data chunk declares more than is
// there. The image must be at least 100 bytes long.
std::vector<BYTE> Truncated(std::vector<BYTE> wave) {
  // Erased rather than resized: GCC warns about the growing branch of resize.
  wave.erase(wave.end() - 100, wave.end());
  return wave;
}

// Overwrites four bytes in place, so the length and the other fields stay valid. Offset 0 is the
// RIFF tag and 12 the format chunk's tag.
std::vector<BYTE> WithTag(std::vector<BYTE> wave, std::size_t at, const char* tag) {
  std::memcpy(wave.data() + at, tag, 4);
  return wave;
}

// Offset 28 holds the bytes per second; zero there leaves no length to be worked out by division.
std::vector<BYTE> WithoutByteRate(std::vector<BYTE> wave) {
  std::memset(wave.data() + 28, 0, 4);
  return wave;
}

enum : WORD {
  Fire = 3000,
  BombLands = 3004,
  Hit = 3005,
  RoundEnd = 3006,
  Cut = 3100,
  NotRiff,
  NoFormat,
  Silent
};

// The length is data bytes * 1000 / bytes per second, to the nearest millisecond: 14190 * 1000 /
// 22050 = 643.5 gives 644, while 5383 bytes make 244.1 and give 244.
const std::vector<BYTE> fire = Wave(16, 5732);       // 130 ms
const std::vector<BYTE> bombLands = Wave(8, 5383);   // 244 ms, odd length with a pad byte
const std::vector<BYTE> hit = Wave(8, 14190);        // 644 ms
const std::vector<BYTE> roundEnd = Wave(16, 74440);  // 1688 ms
const std::vector<BYTE> cut = Truncated(Wave(16, 5732));
const std::vector<BYTE> notRiff = WithTag(Wave(16, 100), 0, "RIFX");
const std::vector<BYTE> noFormat = WithTag(Wave(16, 100), 12, "junk");
const std::vector<BYTE> silent = WithoutByteRate(Wave(16, 100));

// Stores pointers into the vectors, so these must be defined above the table, as objects in one
// file are initialised in order, and must not change afterwards.
#define WAVE_ENTRY(id, bytes) \
  { "WAVE", 0, id, 1033, bytes.data(), static_cast<DWORD>(bytes.size()) }
const ResourceEntry entries[] = {
    WAVE_ENTRY(Fire, fire),         WAVE_ENTRY(BombLands, bombLands),
    WAVE_ENTRY(Hit, hit),           WAVE_ENTRY(RoundEnd, roundEnd),
    WAVE_ENTRY(Cut, cut),           WAVE_ENTRY(NotRiff, notRiff),
    WAVE_ENTRY(NoFormat, noFormat), WAVE_ENTRY(Silent, silent),
};
#undef WAVE_ENTRY
const ResourceModule sounds{entries, std::size(entries)};

constexpr DWORD cutsOff = SND_RESOURCE | SND_ASYNC;
constexpr DWORD yields = SND_RESOURCE | SND_ASYNC | SND_NOSTOP;

class SoundTest : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  static BOOL Play(WORD id, DWORD flags) {
    return PlaySoundA(MAKEINTRESOURCEA(id), ModuleHandle(sounds), flags);
  }

  // How long the sound plays on the virtual clock, found by stepping it.
  static DWORD AudibleFor() {
    // The loop below gives up after 10000 ms, so a sound that never ends fails the comparison
    // instead of hanging the test.
    const DWORD start = GetTickCount();
    while (headless::SoundPlaying() && GetTickCount() - start < 10000) headless::AdvanceTime(1);
    return GetTickCount() - start;
  }
};

TEST_F(SoundTest, Resource_PlaysForTheLengthItsHeaderGives) {
  struct Case {
    WORD id;
    DWORD milliseconds;
  };
  const Case cases[] = {{Fire, 130}, {BombLands, 244}, {Hit, 644}, {RoundEnd, 1688}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Play(c.id, cutsOff)) << c.id;
    EXPECT_EQ(AudibleFor(), c.milliseconds) << c.id;
  }
  ASSERT_EQ(headless::Sounds().size(), std::size(cases));
  EXPECT_EQ(headless::Sounds()[1].id, BombLands);
  EXPECT_EQ(headless::Sounds()[1].flags, cutsOff);
  // The second sound starts when the first has run its 130 ms from tick 0.
  EXPECT_EQ(headless::Sounds()[1].tick, DWORD{130});
  EXPECT_TRUE(headless::Sounds()[1].played);
}

TEST_F(SoundTest, NoStop_IsDroppedWhileASoundPlaysAndPlaysAfterIt) {
  ASSERT_TRUE(Play(Hit, cutsOff));  // 644 ms
  // One millisecond before the end the sound still counts as playing; the step to 644 ends it.
  headless::AdvanceTime(643);
  EXPECT_FALSE(Play(Fire, yields));
  EXPECT_TRUE(headless::SoundPlaying());  // the first sound goes on
  headless::AdvanceTime(1);
  EXPECT_TRUE(Play(Fire, yields));

  // Refused calls are logged too, with played false, hence three entries. The name hides the
  // module of sounds, which Play still uses.
  const auto& sounds = headless::Sounds();
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_FALSE(sounds[1].played);
  EXPECT_EQ(sounds[1].tick, DWORD{643});
  EXPECT_TRUE(sounds[2].played);
  EXPECT_EQ(AudibleFor(), DWORD{130});
}

TEST_F(SoundTest, WithoutNoStop_CutsOffThePlayingSound) {
  ASSERT_TRUE(Play(RoundEnd, cutsOff));
  headless::AdvanceTime(100);
  ASSERT_TRUE(Play(Fire, cutsOff));
  // What was left of the first sound, 1688 - 100 = 1588 ms, must not count.
  EXPECT_EQ(AudibleFor(), DWORD{130});  // the new sound's length, from now
}

TEST_F(SoundTest, NullName_StopsThePlayingSound) {
  ASSERT_TRUE(Play(RoundEnd, cutsOff));
  EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
  EXPECT_FALSE(headless::SoundPlaying());
  // This call would be refused if the stopped sound still held the channel.
  EXPECT_TRUE(Play(Fire, yields));
}

TEST_F(SoundTest, MissingOrMalformed_FailsSilentlyAndLeavesThePlayingSound) {
  ASSERT_TRUE(Play(RoundEnd, cutsOff));
  struct Case {
    const char* what;
    LPCSTR name;
    HMODULE module;
    DWORD flags;
  };
  // The resource cases use the flags that cut off a playing sound, so a refusal is due to the bad
  // sound alone, and it must come before the playing one is stopped.
  const Case cases[] = {
      {"unknown id", MAKEINTRESOURCEA(3999), ModuleHandle(sounds), cutsOff},
      {"no module", MAKEINTRESOURCEA(Fire), nullptr, cutsOff},
      {"data chunk past the end", MAKEINTRESOURCEA(Cut), ModuleHandle(sounds), cutsOff},
      {"not RIFF", MAKEINTRESOURCEA(NotRiff), ModuleHandle(sounds), cutsOff},
      {"no format chunk", MAKEINTRESOURCEA(NoFormat), ModuleHandle(sounds), cutsOff},
      {"zero bytes per second", MAKEINTRESOURCEA(Silent), ModuleHandle(sounds), cutsOff},
      {"a file name, not a resource", "Shot.wav", nullptr, SND_ASYNC},
  };
  for (const Case& c : cases) {
    // Empties the log only; the long sound goes on, as the last check of each round needs. The
    // clock stands still throughout, so it cannot run out.
    headless::ClearSounds();
    EXPECT_FALSE(PlaySoundA(c.name, c.module, c.flags)) << c.what;
    ASSERT_EQ(headless::Sounds().size(), 1u) << c.what;
    EXPECT_FALSE(headless::Sounds()[0].played) << c.what;
    EXPECT_TRUE(headless::SoundPlaying()) << c.what;
  }
}

}  // namespace
