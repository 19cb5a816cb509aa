// The MCI sequencer: opening a MIDI file, rewinding, playing, pausing,
// resuming and closing, and every way an open can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using headless::MusicState;

// Sends MCI commands to the sequencer and checks the state, position and command records that the
// headless host keeps. Midi and DenseMidi build files in memory, and the MusicTest fixture writes
// them to a scratch folder and wraps open, seek, play, pause and close. Open hands back the device
// id that the later commands need, and time moves only through the host's virtual clock, so
// positions are exact. A last test reads the joystick state that the host supplies.
std::vector<BYTE> Midi(unsigned format = 0, unsigned tracks = 1, unsigned trackChunks = 1) {
  // The header states `tracks`, while `trackChunks` says how many chunks really follow, so the two
  // can be made to disagree. Both header values are written as a single byte, so they must stay
  // below 256.
  std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, BYTE(format), 0, BYTE(tracks), 0, 96};
  for (unsigned i = 0; i < trackChunks; ++i) {
    // One note, then the end of the track.
    const BYTE track[] = {'M', 'T', 'r',  'k',  0,  0, 0,    12,   0x00, 0x90,
                          60,  100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    file.insert(file.end(), std::begin(track), std::end(track));
  }
  return file;
}

// One track of `moments` moments a tick apart, each with `notes` note-ons
// in running status, then the end of the track.
std::vector<BYTE> DenseMidi(unsigned notes, unsigned moments) {
  std::vector<BYTE> events;
  for (unsigned moment = 0; moment < moments; ++moment) {
    for (unsigned note = 0; note < notes; ++note) {
      // The first note of each later moment comes one tick after the last; the rest have a delta
      // of 0 and sound together.
      events.push_back(note == 0 && moment > 0 ? 1 : 0);
      // The note-on status is written once. Every later note leaves it out and relies on running
      // status, so it takes 3 bytes.
      if (note == 0 && moment == 0) events.push_back(0x90);
      // Keys repeat after 60 notes and stay within 36 to 95, inside MIDI's 7-bit range.
      events.push_back(BYTE(36 + note % 60));
      events.push_back(64);
    }
  }
  for (BYTE end : {0x00, 0xFF, 0x2F, 0x00}) events.push_back(end);
  std::vector<BYTE> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  // The chunk length goes out high byte first. DenseMidi(1001, 1) has 1001 * 3 + 1 + 4 = 3008
  // bytes of events, written as 00 00 0B C0.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(BYTE(events.size() >> shift));
  file.insert(file.end(), events.begin(), events.end());
  return file;
}

// Each test starts from a reset host and a scratch folder of its own that already holds a valid
// Music.mid.
class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Write("Music.mid", Midi());
  }

  std::string Path(const char* name) const { return folder_ / name; }
  void Write(const char* name, const std::vector<BYTE>& bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // The id is copied out whether or not the open succeeded, so callers must look at the result
  // first. The parameters start zeroed, which makes the id 0 unless the call fills it in.
  MCIERROR Open(const std::string& path, MCIDEVICEID* id, LPCSTR type = "sequencer") const {
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = path.c_str();
    MCIERROR result =
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    *id = open.wDeviceID;
    return result;
  }
  static MCIERROR Seek(MCIDEVICEID id) {
    MCI_SEEK_PARMS seek{};
    return mciSendCommandA(id, MCI_SEEK, MCI_SEEK_TO_START, reinterpret_cast<DWORD_PTR>(&seek));
  }
  static MCIERROR Play(MCIDEVICEID id) {
    MCI_PLAY_PARMS play{};
    return mciSendCommandA(id, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play));
  }
  static MCIERROR Pause(MCIDEVICEID id) { return mciSendCommandA(id, MCI_PAUSE, 0, 0); }
  static MCIERROR Close(MCIDEVICEID id) { return mciSendCommandA(id, MCI_CLOSE, 0, 0); }

  testsupport::ScratchFolder folder_;
};

TEST_F(MusicTest, Device_PlaysPausesResumesRewindsAndCloses) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Path("Music.mid"), &id), 0u);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(headless::Music(), MusicState::Stopped);

  ASSERT_EQ(Seek(id), 0u);
  ASSERT_EQ(Play(id), 0u);
  EXPECT_EQ(headless::Music(), MusicState::Playing);
  headless::AdvanceTime(1000);
  EXPECT_EQ(Play(id), 0u);  // playing already: goes on
  // The second Play neither restarts the music nor fails, so the full 1000 ms count.
  EXPECT_EQ(headless::MusicPosition(), DWORD{1000});

  ASSERT_EQ(Pause(id), 0u);
  EXPECT_EQ(headless::Music(), MusicState::Paused);
  // Time spent paused does not move the position: 1000 ms before the pause and 500 after the
  // resume make 1500.
  headless::AdvanceTime(5000);
  ASSERT_EQ(Play(id), 0u);  // resumes where it paused
  headless::AdvanceTime(500);
  EXPECT_EQ(headless::MusicPosition(), DWORD{1500});

  // Seeking while the music plays also stops it, so it takes another Play to go on.
  ASSERT_EQ(Seek(id), 0u);
  EXPECT_EQ(headless::Music(), MusicState::Stopped);
  ASSERT_EQ(Play(id), 0u);  // from the start again
  headless::AdvanceTime(200);
  EXPECT_EQ(headless::MusicPosition(), DWORD{200});

  ASSERT_EQ(Close(id), 0u);
  EXPECT_EQ(headless::Music(), MusicState::Closed);
}

TEST_F(MusicTest, Commands_AreRecordedWithTheirResultTimeAndFile) {
  MCIDEVICEID id = 0;
  headless::SetTickCount(40);
  Open(Path("Music.mid"), &id);
  headless::AdvanceTime(2);
  Play(id);
  // No device has this id. The refused command must still be recorded, as the third entry.
  mciSendCommandA(id + 1, MCI_PAUSE, 0, 0);

  const auto& records = headless::MciCommands();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].command, UINT{MCI_OPEN});
  EXPECT_EQ(records[0].flags, DWORD{MCI_OPEN_TYPE | MCI_OPEN_ELEMENT});
  EXPECT_EQ(records[0].element, Path("Music.mid"));
  EXPECT_EQ(records[0].tick, DWORD{40});
  EXPECT_EQ(records[1].command, UINT{MCI_PLAY});
  EXPECT_EQ(records[1].result, 0u);
  EXPECT_EQ(records[1].tick, DWORD{42});
  EXPECT_EQ(records[2].result, MCIDEVICEID{MCIERR_INVALID_DEVICE_ID});
}

TEST_F(MusicTest, Open_FailsForAnythingButAReadableMidiFile) {
  Write("empty.mid", {});
  std::vector<BYTE> truncated = Midi();
  // The track still claims 12 bytes of events but only 9 are left.
  truncated.resize(truncated.size() - 3);
  Write("truncated.mid", truncated);
  Write("random.mid",
        {0x4D, 0x54, 0x17, 0xA3, 0x00, 0xFF, 0x42, 0x13, 0x37, 0xC0, 0xDE, 0x99, 0x01, 0x02, 0x03, 0x04});
  // The header promises two tracks and one follows.
  Write("missingtrack.mid", Midi(1, 2, 1));
  // Both chunks are present here; the fault is that format 0 allows a single track.
  Write("format0twotracks.mid", Midi(0, 2, 2));
  Write("format3.mid", Midi(3, 1, 1));
  Write("notracks.mid", Midi(1, 0, 0));
  std::vector<BYTE> shortHeader = Midi();
  // Byte 7 is the low byte of the header length, which is 6 in a valid file.
  shortHeader[7] = 5;
  Write("shortheader.mid", shortHeader);
  std::vector<BYTE> hugeChunk = Midi();
  // The header chunk takes 14 bytes and the MTrk tag 4, so byte 18 is the highest byte of the
  // track length.
  hugeChunk[18] = 0x7F;  // the track claims more than 2 GB
  Write("hugechunk.mid", hugeChunk);
  Write("sound.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0});
  // Sound chunks, but more events at one moment, or in all, than any music.
  Write("chord.mid", DenseMidi(1001, 1));
  // 1000 notes at each of 501 moments make 501000, too many in all. busy.mid stays just below with
  // 999 at a moment and 498501 in all, and has to open.
  Write("flood.mid", DenseMidi(1000, 501));
  Write("busy.mid", DenseMidi(999, 499));

  struct Case {
    std::string path;
    LPCSTR type;
    MCIERROR expected;
  };
  const Case cases[] = {
      {Path("missing.mid"), "sequencer", MCIERR_FILE_NOT_FOUND},
      {folder_.path().string(), "sequencer", MCIERR_FILE_NOT_FOUND},
      {Path("empty.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("truncated.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("random.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("missingtrack.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("format0twotracks.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("format3.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("notracks.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("shortheader.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("hugechunk.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("sound.wav"), "sequencer", MCIERR_INVALID_FILE},
      {Path("chord.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("flood.mid"), "sequencer", MCIERR_INVALID_FILE},
      {Path("Music.mid"), "waveaudio", MCIERR_INVALID_DEVICE_NAME},
  };
  for (const Case& c : cases) {
    MCIDEVICEID id = 0;
    EXPECT_EQ(Open(c.path, &id, c.type), c.expected) << c.path;
    // A failed open must leave no device behind, or the next case would start with one open.
    EXPECT_EQ(headless::Music(), MusicState::Closed) << c.path;
  }
  MCIDEVICEID id = 0;
  EXPECT_EQ(Open(Path("Music.mid"), &id, "Sequencer"), 0u);  // names are case-blind
  // As busy as the check allows.
  mciSendCommandA(id, MCI_CLOSE, 0, 0);
  EXPECT_EQ(Open(Path("busy.mid"), &id, "sequencer"), 0u);
}

TEST_F(MusicTest, Open_WithoutTheParametersItNeedsFails) {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "sequencer";
  // No parameter block at all; the next call passes a block whose element name is null.
  EXPECT_NE(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, 0), 0u);
  EXPECT_NE(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  // MAKEINTRESOURCEA puts a small integer where the pointer belongs, so reading it as a path would
  // touch an invalid address.
  open.lpstrElementName = MAKEINTRESOURCEA(5);  // not a string: must not be read
  EXPECT_NE(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
  EXPECT_EQ(headless::Music(), MusicState::Closed);
}

TEST_F(MusicTest, Commands_ToNoOrAnotherDeviceFailWithInvalidDeviceId) {
  // Nothing is open yet, so no id is valid, 0 included.
  for (MCIDEVICEID id : {0u, 1u, 77u}) {
    EXPECT_EQ(Play(id), MCIDEVICEID{MCIERR_INVALID_DEVICE_ID});
    EXPECT_EQ(Close(id), MCIDEVICEID{MCIERR_INVALID_DEVICE_ID});
  }
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Path("Music.mid"), &id), 0u);
  EXPECT_EQ(Play(id + 1), MCIDEVICEID{MCIERR_INVALID_DEVICE_ID});
  // A command sent to the wrong id leaves the open device as it was.
  EXPECT_EQ(headless::Music(), MusicState::Stopped);
  ASSERT_EQ(Close(id), 0u);
  EXPECT_EQ(Pause(id), MCIDEVICEID{MCIERR_INVALID_DEVICE_ID});  // closed
  EXPECT_EQ(Open(Path("Music.mid"), &id), 0u);                  // and can be opened again
}

TEST_F(MusicTest, FailNextMci_FailsOneCommandWithoutEffect) {
  MCIDEVICEID id = 0;
  ASSERT_EQ(Open(Path("Music.mid"), &id), 0u);
  // The failure is used up by one command: the first Seek fails and the same call then succeeds.
  headless::FailNextMci(MCI_SEEK);
  EXPECT_NE(Seek(id), 0u);
  EXPECT_EQ(Seek(id), 0u);
  headless::FailNextMci(MCI_PLAY);
  EXPECT_NE(Play(id), 0u);
  // Music that failed to start must not be reported as playing.
  EXPECT_EQ(headless::Music(), MusicState::Stopped);
  // The injected failure is recorded like any other result; the last record is the failed Play.
  EXPECT_NE(headless::MciCommands().back().result, 0u);
}

TEST(JoystickTest, Position_ComesFromTheHostOrFailsAsUnplugged) {
  headless::Reset();
  JOYINFO info{};
  EXPECT_EQ(joyGetPos(JOYSTICKID1, &info), MMRESULT{JOYERR_UNPLUGGED});
  // Bad arguments are reported as such even while no joystick is plugged in.
  EXPECT_EQ(joyGetPos(JOYSTICKID1, nullptr), MMRESULT{JOYERR_PARMS});
  EXPECT_EQ(joyGetPos(99, &info), MMRESULT{JOYERR_PARMS});

  // The host supplies the first joystick only, so JOYSTICKID2 stays unplugged below. 65535 checks
  // that the position is not cut to a signed 16-bit value.
  headless::SetJoystick(true, JOYINFO{100, 65535, 0, JOY_BUTTON1 | JOY_BUTTON2});
  ASSERT_EQ(joyGetPos(JOYSTICKID1, &info), MMRESULT{JOYERR_NOERROR});
  EXPECT_EQ(info.wXpos, 100u);
  EXPECT_EQ(info.wYpos, 65535u);
  EXPECT_EQ(info.wButtons, UINT{JOY_BUTTON1 | JOY_BUTTON2});
  EXPECT_EQ(joyGetPos(JOYSTICKID2, &info), MMRESULT{JOYERR_UNPLUGGED});
}

}  // namespace
