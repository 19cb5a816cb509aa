// The whole program on the headless host, started through WinMain in a
// working folder with a broken, odd or missing "Music.mid" or "HiScores.dat".
// Whatever the folder holds, the game starts, a round plays, and the
// player's stored table is never lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "sprites/Sprite.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using Table = std::array<int, highScoreCount>;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

std::string RealMusic() { return ReadFile(VANTOREL_MUSIC_FILE); }

// What one run of the program showed.
struct RunReport {
  int exitCode = -1;
  Table loaded{};  // the table right after start-up
  bool roundStarted = false;
  int shipStartX = 0;
  int shipLaterX = 0;
  bool missileFlew = false;
  std::vector<headless::MciRecord> mci;
};

int CountMissiles() {
  int count = 0;
  for (const Sprite* sprite : engine->sprites) count += sprite->bitmap == shipMissileBitmap;
  return count;
}

bool Playing() { return engine != nullptr && attractMode == 0 && gameOver == 0 && playerShip != nullptr; }

// Starts the program, lets the title screen run, presses Enter, holds Right,
// then Space, calls `beforeClose` while the round is on, and closes the
// window. Frames are counted by the pictures that reach the screen.
RunReport PlayOneRound(const std::function<void()>& beforeClose = {}) {
  headless::Reset();
  headless::SetTickCount(5000);
  RunReport run;
  int firstPresent = -1;
  bool closing = false;
  headless::SetIdleHandler([&] {
    headless::AdvanceTime(1);
    if (engine == nullptr || closing) return;
    if (firstPresent < 0) {
      firstPresent = headless::PresentCount();
      std::copy(highScores, highScores + highScoreCount, run.loaded.begin());
    }
    const int frame = headless::PresentCount() - firstPresent;
    // Twenty seconds of virtual time end even a run whose frames never came.
    const bool tooLong = GetTickCount() - 5000 > 20'000;
    switch (frame) {
      case 3:
        headless::SetKey(VK_RETURN, true);
        break;
      case 5:
        headless::SetKey(VK_RETURN, false);
        if (Playing()) {
          run.roundStarted = true;
          run.shipStartX = playerShip->position.left;
        }
        headless::SetKey(VK_RIGHT, true);
        break;
      case 15:
        headless::SetKey(VK_RIGHT, false);
        if (Playing()) run.shipLaterX = playerShip->position.left;
        headless::SetKey(VK_SPACE, true);
        break;
      case 22:
        headless::SetKey(VK_SPACE, false);
        run.missileFlew = Playing() && CountMissiles() > 0;
        break;
      default:
        break;
    }
    if (frame >= 24 || tooLong) {
      if (beforeClose) beforeClose();
      closing = true;
      PostMessageA(engine->window, WM_CLOSE, 0, 0);
    }
  });
  run.exitCode = WinMain(ModuleHandle(executableResources), nullptr, nullptr, SW_SHOWNORMAL);
  headless::SetIdleHandler({});
  headless::ReleaseAllKeys();
  run.mci = headless::MciCommands();
  return run;
}

void ExpectRoundPlayed(const RunReport& run) {
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.roundStarted) << "Enter did not start a round";
  EXPECT_EQ(run.shipStartX, 460);
  EXPECT_GT(run.shipLaterX, run.shipStartX) << "holding Right did not move the ship";
  EXPECT_TRUE(run.missileFlew) << "holding Space fired no missile";
  EXPECT_EQ(engine, nullptr) << "the program ended without shutting the game down";
}

int CountCommands(const RunReport& run, UINT command) {
  int count = 0;
  for (const headless::MciRecord& record : run.mci) count += record.command == command;
  return count;
}

// ---- Music.mid -------------------------------------------------------------------------

struct MusicCase {
  const char* name;
  std::function<void()> prepare;
};

class BadMusic : public testing::TestWithParam<MusicCase> {};

TEST_P(BadMusic, OpenFails_NothingIsSeekedOrPlayed_TheRoundPlaysSilently) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  GetParam().prepare();

  const RunReport run = PlayOneRound();

  ExpectRoundPlayed(run);
  ASSERT_GE(CountCommands(run, MCI_OPEN), 1) << "the round never asked for its music";
  for (const headless::MciRecord& record : run.mci) {
    if (record.command == MCI_OPEN) {
      EXPECT_NE(record.result, 0u) << "a broken Music.mid was opened";
      EXPECT_EQ(record.element, "Music.mid");
    }
  }
  EXPECT_EQ(CountCommands(run, MCI_SEEK), 0);
  EXPECT_EQ(CountCommands(run, MCI_PLAY), 0);
  EXPECT_EQ(CountCommands(run, MCI_CLOSE), 0) << "nothing was open to close";
  EXPECT_EQ(headless::Music(), headless::MusicState::Closed);
  EXPECT_EQ(ReadFile("HiScores.dat").size(), 25u);
}

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, BadMusic,
    testing::Values(MusicCase{"Missing", [] {}}, MusicCase{"Empty", [] { WriteFile("Music.mid", ""); }},
                    MusicCase{"Text", [] { WriteFile("Music.mid", "This is not music.\n"); }},
                    MusicCase{"RandomBytes", [] { WriteFile("Music.mid", RandomBytes(4096)); }},
                    MusicCase{"HeaderOnly", [] { WriteFile("Music.mid", RealMusic().substr(0, 14)); }},
                    MusicCase{"CutInHalf",
                              [] {
                                const std::string music = RealMusic();
                                WriteFile("Music.mid", music.substr(0, music.size() / 2));
                              }},
                    MusicCase{"CutByOneByte",
                              [] {
                                const std::string music = RealMusic();
                                WriteFile("Music.mid", music.substr(0, music.size() - 1));
                              }},
                    MusicCase{"TrackCountTooLarge",
                              [] {
                                std::string music = RealMusic();
                                music[10] = '\x7F';  // tracks announced in the header
                                WriteFile("Music.mid", music);
                              }},
                    MusicCase{"Directory", [] { fs::create_directory("Music.mid"); }}),
    [](const testing::TestParamInfo<MusicCase>& info) { return std::string(info.param.name); });

// The same drive with the real file: the music is opened, rewound and played,
// so the cases above fail for the file and not for the drive.
TEST(GoodMusic, OpenSeekAndPlaySucceed_AndTheMusicIsClosedAtShutDown) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("Music.mid", RealMusic());

  const RunReport run = PlayOneRound();

  ExpectRoundPlayed(run);
  ASSERT_GE(run.mci.size(), 3u);
  EXPECT_EQ(run.mci[0].command, static_cast<UINT>(MCI_OPEN));
  EXPECT_EQ(run.mci[0].result, 0u);
  EXPECT_EQ(run.mci[1].command, static_cast<UINT>(MCI_SEEK));
  EXPECT_EQ(run.mci[2].command, static_cast<UINT>(MCI_PLAY));
  EXPECT_EQ(run.mci[2].result, 0u);
  EXPECT_EQ(run.mci.back().command, static_cast<UINT>(MCI_CLOSE));
  EXPECT_EQ(headless::Music(), headless::MusicState::Closed);
}

// ---- HiScores.dat ----------------------------------------------------------------------

// A score the round ranks in before the window closes, so a save that did
// happen always changes the file.
constexpr int rankedScore = 88888;
void RankAScore() {
  score = rankedScore;
  RankScore();
}

struct ScoreFileCase {
  const char* name;
  bool present;
  std::string contents;
  Table loaded;       // the table the game starts with
  std::string saved;  // the file after shut-down
};

class OddScoreFile : public testing::TestWithParam<ScoreFileCase> {};

TEST_P(OddScoreFile, LoadsByTheRecordRule_AndTheSaveWrites25Bytes) {
  const ScoreFileCase& c = GetParam();
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  if (c.present) WriteFile("HiScores.dat", c.contents);

  const RunReport run = PlayOneRound(RankAScore);

  ExpectRoundPlayed(run);
  EXPECT_EQ(run.loaded, c.loaded);
  EXPECT_EQ(ReadFile("HiScores.dat"), c.saved);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"HiScores.dat"});
}

const std::string validTable = "0050000400003000020000010";

// Bytes that are neither blanks, signs nor digits.
std::string HighBytes() {
  std::string bytes;
  for (int i = 0; i < 25; ++i) bytes += static_cast<char>(0x80 + i);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, OddScoreFile,
    testing::Values(
        ScoreFileCase{"Missing", false, "", {0, 0, 0, 0, 0}, "8888800000000000000000000"},
        ScoreFileCase{"Empty", true, "", {0, 0, 0, 0, 0}, "8888800000000000000000000"},
        ScoreFileCase{"Valid", true, validTable, {500, 400, 300, 200, 10}, "8888800500004000030000200"},
        ScoreFileCase{"Oversized",
                      true,
                      validTable + std::string(1 << 20, '7'),
                      {500, 400, 300, 200, 10},
                      "8888800500004000030000200"},
        ScoreFileCase{"Truncated", true, "0050000400003", {500, 400, 3, 0, 0}, "8888800500004000000300000"},
        ScoreFileCase{
            "Letters", true, "ABCDEfghijKLMNOpqrstUVWXY", {0, 0, 0, 0, 0}, "8888800000000000000000000"},
        // Out of order, so the ranked score goes first and nothing is sorted.
        ScoreFileCase{"NumbersAmongLetters",
                      true,
                      "12ab3 -7xy+0042\n\n99--12345",
                      {12, -7, 42, 99, -1234},
                      "8888800012-00070004200099"},
        ScoreFileCase{"HighBytes", true, HighBytes(), {0, 0, 0, 0, 0}, "8888800000000000000000000"},
        ScoreFileCase{"NulBytes", true, std::string(25, '\0'), {0, 0, 0, 0, 0}, "8888800000000000000000000"}),
    [](const testing::TestParamInfo<ScoreFileCase>& info) { return std::string(info.param.name); });

struct FileIdentity {
  ino_t inode = 0;
  timespec modified{};
  mode_t mode = 0;
};

FileIdentity Identify(const char* path) {
  struct stat info {};
  EXPECT_EQ(stat(path, &info), 0) << path;
  return {info.st_ino, info.st_mtim, info.st_mode};
}

// A read-only file is refused for every user, root included: the table loads,
// the save fails, and the very same file stays.
TEST(ScoreFileRefused, ReadOnlyFile_LoadsAndIsLeftExactlyAsItWas) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("HiScores.dat", validTable);
  ASSERT_EQ(chmod("HiScores.dat", 0444), 0);
  const FileIdentity before = Identify("HiScores.dat");

  const RunReport run = PlayOneRound(RankAScore);

  ExpectRoundPlayed(run);
  EXPECT_EQ(run.loaded, (Table{500, 400, 300, 200, 10}));
  EXPECT_EQ(ReadFile("HiScores.dat"), validTable);
  const FileIdentity after = Identify("HiScores.dat");
  EXPECT_EQ(after.inode, before.inode) << "the file was replaced";
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.mode & 0777, 0444u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"HiScores.dat"});
}

// A file that cannot be read at all. Mode 000 is no obstacle to root, who
// runs the CI, so a directory of that name stands in for it: nobody can open
// it as a file, and nobody can replace it with one.
TEST(ScoreFileRefused, DirectoryInItsPlace_TableStartsAtZeroAndTheDirectoryStays) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  fs::create_directory("HiScores.dat");
  WriteFile("HiScores.dat/keep", "mine");

  const RunReport run = PlayOneRound(RankAScore);

  ExpectRoundPlayed(run);
  EXPECT_EQ(run.loaded, (Table{0, 0, 0, 0, 0}));
  EXPECT_TRUE(fs::is_directory("HiScores.dat"));
  EXPECT_EQ(ReadFile("HiScores.dat/keep"), "mine");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"HiScores.dat"});
}

// Where the tests do not run as root, mode 000 is a real obstacle too: the
// table starts at zero, and the save leaves the records it could not read
// exactly as they were.
TEST(ScoreFileRefused, UnreadableFile_TableStartsAtZero) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a mode-000 file; the directory case covers root";
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("HiScores.dat", validTable);
  ASSERT_EQ(chmod("HiScores.dat", 0), 0);

  const RunReport run = PlayOneRound(RankAScore);

  ExpectRoundPlayed(run);
  EXPECT_EQ(run.loaded, (Table{0, 0, 0, 0, 0}));
  chmod("HiScores.dat", 0644);
  EXPECT_EQ(ReadFile("HiScores.dat"), validTable);
}

// ---- Hostile surroundings of the save ------------------------------------------------

// What a run printed on stderr, and the lines of it.
struct Watched {
  RunReport run;
  std::vector<std::string> lines;
};

Watched PlayWatchingStderr(const std::function<void()>& beforeClose) {
  testing::internal::CaptureStderr();
  Watched watched{PlayOneRound(beforeClose), {}};
  std::istringstream text(testing::internal::GetCapturedStderr());
  for (std::string line; std::getline(text, line);) watched.lines.push_back(line);
  return watched;
}

const std::string rankedTable = "8888800500004000030000200";

// Something planted or left where the save makes its temporary file. The
// save still stores the new table through a file of its own, and nothing
// outside the folder changes.
struct ScratchCase {
  const char* name;
  void (*plant)(const fs::path& outside);
};

class HostileScratchFile : public testing::TestWithParam<ScratchCase> {};

TEST_P(HostileScratchFile, TheTableIsSavedThroughAFileOfItsOwn_AndNothingOutsideChanges) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("HiScores.dat", validTable);
  const fs::path outside =
      fs::current_path().parent_path() / (fs::current_path().filename().string() + ".victim");
  WriteFile(outside, "precious");
  GetParam().plant(outside);

  const Watched watched = PlayWatchingStderr(RankAScore);

  ExpectRoundPlayed(watched.run);
  EXPECT_EQ(ReadFile(outside), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("HiScores.dat")))
      << "HiScores.dat is not a file of its own";
  EXPECT_EQ(ReadFile("HiScores.dat"), rankedTable);
  EXPECT_TRUE(watched.lines.empty()) << watched.lines.front();
  fs::remove(outside);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, HostileScratchFile,
    testing::Values(
        ScratchCase{"SymbolicLinkOut", [](const fs::path& out) { fs::create_symlink(out, "HiScores.tmp"); }},
        ScratchCase{"HardLinkOut", [](const fs::path& out) { fs::create_hard_link(out, "HiScores.tmp"); }},
        ScratchCase{"HardLinkToReadOnlyFile",
                    [](const fs::path& out) {
                      fs::create_hard_link(out, "HiScores.tmp");
                      chmod(out.c_str(), 0444);
                    }},
        ScratchCase{"DanglingLink",
                    [](const fs::path& out) { fs::create_symlink(out.string() + ".gone", "HiScores.tmp"); }},
        ScratchCase{"StaleReadOnlyFile",
                    [](const fs::path&) {
                      WriteFile("HiScores.tmp", "00001");
                      chmod("HiScores.tmp", 0444);
                    }},
        ScratchCase{"Folder", [](const fs::path&) { fs::create_directory("HiScores.tmp"); }}),
    [](const testing::TestParamInfo<ScratchCase>& info) { return std::string(info.param.name); });

// A table that exists but cannot be read at start is never replaced by one
// built without it.

// Another program holding the table, as the layer's own file locks see it.
int HoldTable() {
  const int fd = open("HiScores.dat", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  return fd;
}
TEST(LockedTable, HeldWhileTheGameStarts_ThisRunsScoreIsRankedIntoTheStoredTable) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("HiScores.dat", validTable);
  const int holder = HoldTable();

  const Watched watched = PlayWatchingStderr([&] {
    RankAScore();
    close(holder);  // the other program lets go before the game closes
  });

  ExpectRoundPlayed(watched.run);
  EXPECT_EQ(watched.run.loaded, (Table{0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadFile("HiScores.dat"), rankedTable);
  EXPECT_TRUE(watched.lines.empty()) << watched.lines.front();
}

TEST(LockedTable, HeldAllTheTime_IsLeftAsItWasAndTheGameSaysSo) {
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  WriteFile("HiScores.dat", validTable);
  const int holder = HoldTable();

  const Watched watched = PlayWatchingStderr(RankAScore);
  close(holder);

  ExpectRoundPlayed(watched.run);
  EXPECT_EQ(ReadFile("HiScores.dat"), validTable);
  ASSERT_EQ(watched.lines.size(), 1u);
  EXPECT_NE(watched.lines[0].find("HiScores.dat"), std::string::npos) << watched.lines[0];
  EXPECT_NE(watched.lines[0].find("another program is using it"), std::string::npos) << watched.lines[0];
}

// A save that cannot be made says so in one line naming the file and why.
struct FailedSaveCase {
  const char* name;
  void (*prepare)();
  std::function<void()> beforeClose;
  const char* reason;
};

class FailedSave : public testing::TestWithParam<FailedSaveCase> {};

TEST_P(FailedSave, OneLineOnStderrNamesTheFileAndTheReason) {
  const FailedSaveCase& c = GetParam();
  ScratchFolder folder(ScratchFolder::AsCurrentFolder);
  c.prepare();

  const Watched watched = PlayWatchingStderr([&] {
    RankAScore();
    if (c.beforeClose) c.beforeClose();
  });

  ExpectRoundPlayed(watched.run);
  ASSERT_EQ(watched.lines.size(), 1u);
  EXPECT_NE(watched.lines[0].find("not saved in HiScores.dat"), std::string::npos) << watched.lines[0];
  EXPECT_NE(watched.lines[0].find(c.reason), std::string::npos) << watched.lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, FailedSave,
    testing::Values(FailedSaveCase{"ReadOnlyTable",
                                   [] {
                                     WriteFile("HiScores.dat", validTable);
                                     chmod("HiScores.dat", 0444);
                                   },
                                   {},
                                   "cannot replace it with HiScores.tmp: access is denied"},
                    FailedSaveCase{"FolderNamedLikeTheTable",
                                   [] { fs::create_directory("HiScores.dat"); },
                                   {},
                                   "could not be read, so it is left as it was: access is denied"},
                    FailedSaveCase{"PipeNamedLikeTheTable",
                                   [] { ASSERT_EQ(mkfifo("HiScores.dat", 0644), 0); },
                                   {},
                                   "could not be read, so it is left as it was: access is denied"},
                    FailedSaveCase{"FolderDeletedWhilePlaying", [] {},
                                   [] { fs::remove_all(fs::current_path()); },
                                   "cannot create HiScores.tmp: the folder is gone"}),
    [](const testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

}  // namespace
