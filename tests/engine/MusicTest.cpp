// The music device's life: open on first use, rewind, play, pause, close.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/hosts/headless/headless.h"
#include "tests/engine/TestGame.h"

namespace {

constexpr const char* musicFile = "MusicTest.mid";

// One note held for five seconds at the default tempo.
void WriteMidiFile(const char* path) {
  const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,
                                 0,    0,    0,    1,    0x01, 0xE0,  // format 0, 1 track, 480
                                 'M',  'T',  'r',  'k',  0,    0,    0,    13,
                                 0x00, 0x90, 0x3C, 0x40, 0xA5, 0x40, 0x80, 0x3C,  // note on, 4800 ticks,
                                 0x40, 0x00, 0xFF, 0x2F, 0x00};                   // note off, end of track
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes, 1, sizeof(bytes), file);
  std::fclose(file);
}

struct Command {
  UINT command;
  DWORD flags;
  bool succeeded;
};
bool operator==(const Command& a, const Command& b) {
  return a.command == b.command && a.flags == b.flags && a.succeeded == b.succeeded;
}
// GoogleTest prints a mismatch through this operator. std::hex stays set on a stream, so std::dec
// puts it back for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Command& c) {
  return out << "{0x" << std::hex << c.command << ", 0x" << c.flags << std::dec
             << (c.succeeded ? "" : ", failed") << "}";
}

const Command open{MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, true};
const Command seek{MCI_SEEK, MCI_SEEK_TO_START, true};
const Command play{MCI_PLAY, 0, true};
const Command pause{MCI_PAUSE, 0, true};
const Command close{MCI_CLOSE, 0, true};
// Takes its argument by value, so the shared constant stays as it is.
Command Failed(Command c) {
  c.succeeded = false;
  return c;
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    testgame::Reset();
    WriteMidiFile(musicFile);
  }
  void TearDown() override {
    // Closed before the file goes, so no open device is left on a deleted file; when a test has
    // already closed it, this sends nothing.
    engine.CloseMusic();
    std::remove(musicFile);
  }

  // The commands sent since the last call.
  std::vector<Command> Sent() {
    std::vector<Command> sent;
    for (const headless::MciRecord& r : headless::MciCommands())
      sent.push_back({r.command, r.flags, r.result == 0});
    // Emptying the log makes each comparison cover only the steps since the last one; tests also
    // call Sent alone to drop commands they do not check.
    headless::ClearMciCommands();
    return sent;
  }

  GameEngine engine{nullptr, "Music", "Music", 0, 0, 10, 10};
};

TEST_F(MusicTest, Start_OpensTheSequencerRewindsAndPlays) {
  engine.StartMusic(musicFile, TRUE);
  ASSERT_FALSE(headless::MciCommands().empty());
  // Read before Sent, which empties the log.
  EXPECT_EQ(headless::MciCommands()[0].element, musicFile);
  EXPECT_EQ(Sent(), (std::vector<Command>{open, seek, play}));
  EXPECT_NE(engine.midiDeviceId, 0u);
  EXPECT_EQ(headless::Music(), headless::MusicState::Playing);

  // An open device plays the file it was opened with, whatever name is given.
  engine.StartMusic("Other.mid", TRUE);
  EXPECT_EQ(Sent(), (std::vector<Command>{seek, play}));
  EXPECT_EQ(headless::Music(), headless::MusicState::Playing);
}

TEST_F(MusicTest, Pause_ThenResumeOrRestart) {
  engine.StartMusic(musicFile, TRUE);
  // The position follows the clock only while playing: 1000 ms played, 500 ms paused and not
  // counted, then 200 ms more give 1200.
  headless::AdvanceTime(1000);
  engine.PauseMusic();
  headless::AdvanceTime(500);
  EXPECT_EQ(headless::Music(), headless::MusicState::Paused);
  Sent();

  engine.StartMusic(musicFile, FALSE);
  // Without a restart no seek is sent, so play goes on from the paused position.
  EXPECT_EQ(Sent(), std::vector<Command>{play});
  EXPECT_EQ(headless::MusicPosition(), 1000u);
  headless::AdvanceTime(200);
  EXPECT_EQ(headless::MusicPosition(), 1200u);

  engine.PauseMusic();
  engine.StartMusic(musicFile, TRUE);
  EXPECT_EQ(Sent(), (std::vector<Command>{pause, seek, play}));
  EXPECT_EQ(headless::MusicPosition(), 0u);
}

TEST_F(MusicTest, FailedCommand_StopsTheSequenceAndLeavesNoDeviceOpen) {
  struct Case {
    const char* name;
    const char* file;
    UINT failing;  // 0: none made to fail
    std::vector<Command> sent;
  };
  // A failed open leaves nothing to close, so no MCI_CLOSE follows; after a later failure the
  // device just opened is closed again and its id goes back to 0.
  const Case cases[] = {
      {"missing file", "Missing.mid", 0, {Failed(open)}},
      {"rewind fails", musicFile, MCI_SEEK, {open, Failed(seek), close}},
      {"play fails", musicFile, MCI_PLAY, {open, seek, Failed(play), close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sent();
    // Makes one command of this kind fail; the second start below sends it again and it succeeds.
    if (c.failing != 0) headless::FailNextMci(c.failing);
    engine.StartMusic(c.file, TRUE);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(engine.midiDeviceId, 0u);
    EXPECT_NE(headless::Music(), headless::MusicState::Playing);

    // The next start opens anew.
    engine.StartMusic(musicFile, TRUE);
    EXPECT_EQ(Sent(), (std::vector<Command>{open, seek, play}));
    engine.CloseMusic();
  }
}

// With the device closed, FALSE still opens it but leaves out the rewind, so the sequence is open
// and play without seek.
TEST_F(MusicTest, StartWithoutRestart_OnAClosedDeviceOpensAndPlays) {
  engine.StartMusic(musicFile, FALSE);
  EXPECT_EQ(Sent(), (std::vector<Command>{open, play}));
}

TEST_F(MusicTest, PauseAndClose_SendNothingWithoutAnOpenDevice) {
  engine.PauseMusic();
  engine.CloseMusic();
  EXPECT_TRUE(Sent().empty());

  engine.StartMusic(musicFile, TRUE);
  // Drops the commands of the start, so the single close checked below comes from the first
  // CloseMusic; the second close and the pause find no device and send nothing.
  Sent();
  engine.CloseMusic();
  EXPECT_EQ(engine.midiDeviceId, 0u);
  engine.CloseMusic();
  engine.PauseMusic();
  EXPECT_EQ(Sent(), std::vector<Command>{close});
  EXPECT_EQ(headless::Music(), headless::MusicState::Closed);
}

}  // namespace
