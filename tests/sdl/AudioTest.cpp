// Sound effects and music of the SDL host, heard through SDL's disk audio
// driver: every sample the mixer produces lands in a file, which the tests
// read back. The stream's offset when a request is made marks where its
// effect must begin.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/hosts/host.h"
#include "platform/hosts/sdl/sdl_host_internal.h"

namespace {

// What the host opens: 44100 Hz, 16-bit, stereo.
constexpr double kBytesPerSecond = 44100.0 * 4;

std::size_t Bytes(double seconds) {
  return static_cast<std::size_t>(seconds * kBytesPerSecond) & ~std::size_t{3};
}

// The audio stream as written so far by the disk driver.
class Stream {
 public:
  static bool Available() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && std::strcmp(driver, "disk") == 0 && std::getenv("SDL_DISKAUDIOFILE");
  }
  static std::string Path() { return std::getenv("SDL_DISKAUDIOFILE"); }

  // Bytes written so far; the position in the stream of "now".
  static std::size_t Offset() {
    std::error_code error;
    auto size = std::filesystem::file_size(Path(), error);
    return error ? 0 : static_cast<std::size_t>(size);
  }

  // Root mean square of the samples in [from, to), on the scale 0..32768.
  static double Loudness(std::size_t from, std::size_t to) {
    std::ifstream file(Path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    to = std::min(to, bytes.size()) & ~std::size_t{1};
    from &= ~std::size_t{1};
    if (from >= to) return -1;  // nothing there yet: neither loud nor silent
    double sum = 0;
    for (std::size_t i = from; i < to; i += 2) {
      std::int16_t sample;
      std::memcpy(&sample, &bytes[i], 2);
      sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>((to - from) / 2));
  }

  // Waits until the stream has grown by this much playing time. Waiting on
  // the stream rather than the clock keeps the tests right on a busy machine.
  static void Advance(double seconds) {
    if (!Available()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      return;
    }
    const std::size_t target = Offset() + Bytes(seconds);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * seconds + 10);
    while (Offset() < target && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

// The chord and the tones reach 15000 and more; a note's reverberation fades
// below 300 within half a second; a halted or paused stream is 0.
constexpr double kLoud = 2000;
constexpr double kSilent = 300;

void ExpectLoud(std::size_t from, std::size_t to, const char* what) {
  EXPECT_GT(Stream::Loudness(from, to), kLoud) << what;
}
void ExpectSilent(std::size_t from, std::size_t to, const char* what) {
  double loudness = Stream::Loudness(from, to);
  EXPECT_GE(loudness, 0) << what << ": the stream has not reached this point";
  EXPECT_LT(loudness, kSilent) << what;
}

// A RIFF WAVE image: 22050 Hz mono 16-bit, a sine tone of the given length.
std::vector<BYTE> SineWave(double seconds, double hertz) {
  const std::uint32_t rate = 22050;
  const auto count = static_cast<std::uint32_t>(seconds * rate);
  std::vector<BYTE> image;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    image.push_back(static_cast<BYTE>(v));
    image.push_back(static_cast<BYTE>(v >> 8));
  };
  auto tag = [&](const char* fourCc) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<BYTE>(fourCc[i]));
  };
  tag("RIFF");
  put32(36 + count * 2);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(count * 2);
  for (std::uint32_t i = 0; i < count; ++i)
    put16(
        static_cast<std::uint16_t>(static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * hertz * i / rate))));
  return image;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / ("vantorel-sdl-" + std::to_string(getpid()) + "-" + name))
      .string();
}

DWORD Milliseconds(double seconds) { return static_cast<DWORD>(seconds * 1000); }

// A standard MIDI file: a loud chord for the first two seconds, then two
// seconds of silence before the piece ends.
std::string WriteLoudThenSilentMidi() {
  const std::vector<BYTE> track = {
      0x00, 0xC0, 80,                                                          // square lead: no slow decay
      0x00, 0x90, 60,   127, 0x00, 0x90, 64,   127, 0x00, 0x90, 67,   127,     // chord on at 0 s
      0x8F, 0x00, 0x80, 60,  0,    0x00, 0x80, 64,  0,    0x00, 0x80, 67,  0,  // off at 1920 ticks = 2 s
      0x8F, 0x00, 0xB0, 7,   100,                                              // a silent event at 4 s
      0x00, 0xFF, 0x2F, 0x00};                                                 // end of track
  std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0,    0,    0, 6,
                            0,   0,   0,   1,   0x01, 0xE0,  // 480 per quarter note of 0.5 s
                            'M', 'T', 'r', 'k', 0,    0,    0, static_cast<BYTE>(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  std::string path = TempPath("music.mid");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return path;
}

// A request takes effect somewhere between the stream's offsets before and
// after the call (the caller may be held up on a busy machine, and the mixer
// goes on meanwhile): what must come before it is checked up to the first,
// what must follow it from the second on.
struct Request {
  std::size_t before;
  std::size_t after;
};
template <typename Call>
Request Make(Call call) {
  Request request{Stream::Offset(), 0};
  call();
  request.after = Stream::Offset();
  return request;
}

// The stream file of an earlier run would make the first offsets lie; the
// driver makes a new one when the device opens on first use.
class FreshStream : public ::testing::Environment {
 public:
  void SetUp() override {
    if (Stream::Available()) std::filesystem::remove(Stream::Path());
  }
};
[[maybe_unused]] const auto* const freshStream = ::testing::AddGlobalTestEnvironment(new FreshStream);

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Stream::Available()) GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE";
  }
};

TEST_F(DiskAudio, WaveImage_IsHeardForItsLengthThenEnds) {
  static const std::vector<BYTE> tone = SineWave(0.6, 440);
  Request play = Make([] { EXPECT_TRUE(host::PlayWave(tone.data(), tone.size(), Milliseconds(0.6))); });
  EXPECT_TRUE(host::WavePlaying());
  Stream::Advance(1.0);
  EXPECT_FALSE(host::WavePlaying());
  ExpectLoud(play.after + Bytes(0.05), play.after + Bytes(0.3), "during the tone");
  ExpectSilent(Stream::Offset() - Bytes(0.2), Stream::Offset(), "after the tone");
}

TEST_F(DiskAudio, WaveImage_NewSoundCutsOffTheOneThatPlays) {
  static const std::vector<BYTE> longTone = SineWave(1.5, 440);
  static const std::vector<BYTE> shortTone = SineWave(0.1, 880);
  ASSERT_TRUE(host::PlayWave(longTone.data(), longTone.size(), Milliseconds(1.5)));
  Stream::Advance(0.2);
  ASSERT_TRUE(host::PlayWave(shortTone.data(), shortTone.size(), Milliseconds(0.1)));
  Stream::Advance(0.6);
  // The long tone would still sound here had it not been cut off.
  EXPECT_FALSE(host::WavePlaying());
  ExpectSilent(Stream::Offset() - Bytes(0.3), Stream::Offset(), "after the short tone");
}

TEST_F(DiskAudio, WaveImage_MalformedImagesAreRefusedQuietly) {
  static const std::vector<BYTE> good = SineWave(0.1, 440);
  static const std::vector<BYTE> truncatedHeader(good.begin(), good.begin() + 20);
  static const std::vector<BYTE> badFormat = [] {
    std::vector<BYTE> image = SineWave(0.1, 440);
    image[20] = 0x7F;  // no such sample format
    return image;
  }();
  static const std::vector<BYTE> noise(64, 0xAB);
  for (const std::vector<BYTE>* image : {&truncatedHeader, &badFormat, &noise}) {
    EXPECT_FALSE(host::PlayWave(image->data(), image->size(), 100));
    EXPECT_FALSE(host::PlayWave(image->data(), image->size(), 100)) << "a second try fails as the first";
  }
  EXPECT_FALSE(host::PlayWave(nullptr, 10, 100));
  EXPECT_FALSE(host::PlayWave(good.data(), 0, 100));
}

class DiskMusic : public DiskAudio {
 protected:
  void SetUp() override {
    DiskAudio::SetUp();
    if (IsSkipped()) return;
    path = WriteLoudThenSilentMidi();
    ASSERT_TRUE(host::MusicLoad(path.c_str())) << "no soundfont, or the MIDI decoder failed";
  }
  void TearDown() override {
    host::MusicFree();
    if (!path.empty()) std::filesystem::remove(path);
  }
  std::string path;
};

TEST_F(DiskMusic, PlayFromStart_PlaysTheFirstNoteAgainAfterTheMusicHasMovedOn) {
  Request first = Make([] { EXPECT_TRUE(host::MusicPlayFromStart()); });
  Stream::Advance(3.2);  // into the silent part
  Request second = Make([] { EXPECT_TRUE(host::MusicPlayFromStart()); });
  Stream::Advance(0.8);
  ExpectLoud(first.after + Bytes(0.15), first.after + Bytes(0.8), "first play, the chord");
  ExpectSilent(second.before - Bytes(0.5), second.before, "first play, after the chord");
  ExpectLoud(second.after + Bytes(0.15), second.after + Bytes(0.6), "second play, from the first note");
}

TEST_F(DiskMusic, Pause_SilencesAndResume_GoesOnWhereItStopped) {
  ASSERT_TRUE(host::MusicPlayFromStart());
  Stream::Advance(1.2);
  Request pause = Make([] { EXPECT_TRUE(host::MusicPause()); });
  Stream::Advance(0.8);
  Request resume = Make([] { EXPECT_TRUE(host::MusicResume()); });
  Stream::Advance(1.8);
  ExpectSilent(pause.after + Bytes(0.15), resume.before, "while paused");
  ExpectLoud(resume.after + Bytes(0.1), resume.after + Bytes(0.3), "resumed within the chord");
  // At most 0.8 s of the chord were left; from the start it would sound 2 s.
  ExpectSilent(resume.after + Bytes(1.3), resume.after + Bytes(1.6), "after the rest of the chord");
}

TEST_F(DiskMusic, Stop_SilencesAndResumeThenStartsFromTheFirstNote) {
  ASSERT_TRUE(host::MusicPlayFromStart());
  Stream::Advance(1.5);  // late in the chord
  Request stop = Make([] { host::MusicStop(); });
  Stream::Advance(0.5);
  Request resume = Make([] { EXPECT_TRUE(host::MusicResume()); });
  Stream::Advance(1.4);
  ExpectSilent(stop.after + Bytes(0.15), resume.before, "stopped");
  // From where it stopped the chord would end within half a second.
  ExpectLoud(resume.after + Bytes(1.0), resume.after + Bytes(1.3), "played again from the first note");
}

TEST_F(DiskMusic, PlaysOnceAndStaysSilentAtTheEnd) {
  Request play = Make([] { EXPECT_TRUE(host::MusicPlayFromStart()); });
  Stream::Advance(4.8);  // the piece lasts 4 s
  // A second pass would sound its chord here.
  ExpectSilent(play.after + Bytes(4.3), play.after + Bytes(4.7), "no second pass");
  Request resume = Make([] { EXPECT_TRUE(host::MusicResume()) << "a finished piece stays at its end"; });
  Stream::Advance(0.5);
  ExpectSilent(resume.before, resume.after + Bytes(0.5), "still at the end");
}

// The synthesizer built at start-up waits for the first plain MIDI file and
// plays it; a file it cannot take leaves it waiting for the next, and once
// taken there is no second one.
TEST_F(DiskAudio, PreparedSynthesizer_TakesTheFirstMidiFileAndPlaysIt) {
  sdlhost::PrepareSynthesizer();
  const std::string notMidi = TempPath("not-midi.mid");
  std::ofstream(notMidi, std::ios::binary) << "RIFF\0\0\0\0RMID";
  EXPECT_EQ(sdlhost::TakePreparedMusic("/nonexistent/Music.mid"), nullptr);
  EXPECT_EQ(sdlhost::TakePreparedMusic(notMidi.c_str()), nullptr);
  const std::string path = WriteLoudThenSilentMidi();
  Mix_Music* music = sdlhost::TakePreparedMusic(path.c_str());
  ASSERT_NE(music, nullptr) << "no soundfont, or the MIDI decoder failed";
  EXPECT_EQ(sdlhost::TakePreparedMusic(path.c_str()), nullptr);
  Request play = Make([music] { EXPECT_EQ(Mix_PlayMusic(music, 0), 0); });
  Stream::Advance(0.8);
  ExpectLoud(play.after + Bytes(0.15), play.after + Bytes(0.6), "the prepared synthesizer's chord");
  Mix_HaltMusic();
  Mix_FreeMusic(music);
  std::filesystem::remove(notMidi);
  std::filesystem::remove(path);
}

// M silences the music and the effect at the output only: both play on, the
// host answers the game as before, and a second M brings them back where
// they are. The choice is written to the settings file each time.
TEST_F(DiskMusic, Mute_SilencesMusicAndEffectsAtTheOutputOnlyAndIsKept) {
  const std::string settings = TempPath("settings");
  setenv("VANTOREL_SETTINGS", settings.c_str(), 1);
  static const std::vector<BYTE> tone = SineWave(2.0, 440);
  ASSERT_FALSE(sdlhost::Muted());
  sdlhost::ToggleMute();
  EXPECT_TRUE(sdlhost::Muted());
  EXPECT_TRUE(sdlhost::ReadMuted(settings.c_str()));
  ASSERT_TRUE(host::MusicPlayFromStart());
  Request effect = Make([] { EXPECT_TRUE(host::PlayWave(tone.data(), tone.size(), Milliseconds(2.0))); });
  Stream::Advance(0.6);
  EXPECT_TRUE(host::WavePlaying()) << "a sound plays on, unheard";
  Request unmute = Make([] { sdlhost::ToggleMute(); });
  Stream::Advance(0.6);
  EXPECT_TRUE(host::WavePlaying());
  ExpectSilent(effect.after, unmute.before, "muted");
  ExpectLoud(unmute.after + Bytes(0.1), unmute.after + Bytes(0.5),
             "heard again, within the chord and the tone");
  EXPECT_FALSE(sdlhost::Muted());
  EXPECT_FALSE(sdlhost::ReadMuted(settings.c_str()));
  unsetenv("VANTOREL_SETTINGS");
  std::filesystem::remove(settings);
}

TEST(MuteSetting, IsReadFromItsLineAndWrittenKeepingTheOthers) {
  const std::string path = TempPath("settings-file");
  struct Case {
    const char* text;  // null: no file
    bool muted;
  };
  const Case cases[] = {
      {nullptr, false},
      {"", false},
      {"muted=1\n", true},
      {"muted=1", true},
      {"muted=0\n", false},
      {"muted=yes\n", false},
      {"muted=1\nmuted=0\n", false},
      {"scale=2\nmuted=1\n", true},
      {"\x01\xff\nmuted\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    std::filesystem::remove(path);
    if (c.text) std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_EQ(sdlhost::ReadMuted(path.c_str()), c.muted);
  }
  std::filesystem::create_directory(path + ".folder");
  EXPECT_FALSE(sdlhost::ReadMuted((path + ".folder").c_str()));

  std::ofstream(path, std::ios::binary) << "scale=2\nmuted=0\nlanguage=en\n";
  ASSERT_TRUE(sdlhost::WriteMuted(path.c_str(), true));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "scale=2\nlanguage=en\nmuted=1\n");
  EXPECT_TRUE(sdlhost::ReadMuted(path.c_str()));
  // Nowhere to write: refused, and nothing is left behind.
  EXPECT_FALSE(sdlhost::WriteMuted((path + ".folder/none/settings").c_str(), true));
  EXPECT_FALSE(sdlhost::WriteMuted(nullptr, true));
  std::filesystem::remove(path);
  std::filesystem::remove_all(path + ".folder");
}

TEST(Music, LoadFailsForAMissingFileAndLeavesNothingToPlay) {
  EXPECT_FALSE(host::MusicLoad("/nonexistent/Music.mid"));
  EXPECT_FALSE(host::MusicPlayFromStart());
  EXPECT_FALSE(host::MusicPause());
  EXPECT_FALSE(host::MusicResume());
  host::MusicStop();
  host::MusicFree();
  EXPECT_FALSE(host::MusicLoad(nullptr));
}

// The layer checks the header before loading; what passes that check may
// still end early. The decoder must neither crash nor hang on it.
TEST(Music, TruncatedMidiPlaysSafely) {
  std::string path = TempPath("truncated.mid");
  static const char bytes[] = "MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\1\0\0\x90\x3C";
  std::ofstream(path, std::ios::binary).write(bytes, sizeof bytes - 1);
  if (host::MusicLoad(path.c_str())) {
    host::MusicPlayFromStart();
    Stream::Advance(0.2);
    host::MusicPlayFromStart();
    Stream::Advance(0.2);
  }
  host::MusicFree();
  std::filesystem::remove(path);
}

// Run on its own with SDL_AUDIODRIVER naming a driver that does not exist.
TEST(NoAudioDevice, EverythingFailsQuietly) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || std::strcmp(driver, "nosuchdriver") != 0)
    GTEST_SKIP() << "needs SDL_AUDIODRIVER=nosuchdriver";
  static const std::vector<BYTE> tone = SineWave(0.1, 440);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(host::PlayWave(tone.data(), tone.size(), 100));
    EXPECT_FALSE(host::WavePlaying());
  }
  std::string midi = WriteLoudThenSilentMidi();
  EXPECT_FALSE(host::MusicLoad(midi.c_str()));
  EXPECT_FALSE(host::MusicPlayFromStart());
  std::filesystem::remove(midi);
}

}  // namespace
