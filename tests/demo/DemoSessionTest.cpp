// Demos as the desktop keeps them: which ones the demos folder keeps, how a
// demo is written, and the folder a replay plays in.
#include "demo/demo_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Builds a small demo that reads back as sound: one clock reading and one check at frame 0. The
// score goes into both the check and the trailer's round, and the trailer's check count has to
// match the one check in the body.
std::string DemoWithRound(int score) {
  demo::Demo made;
  made.header.game = "1.0.0";
  made.header.build = "linux";
  demo::ClockWriter clock;
  clock.Add(1000);
  made.channels[demo::ClockChannel] = clock.Finish();
  demo::ChannelWriter checks(&made.channels[demo::CheckChannel]);
  demo::WriteCheck(checks, 0, demo::Check{0, 1, score, 0, 1000});
  made.trailer.rounds = {{score, 0, false}};
  made.trailer.checks = 1;
  return demo::WriteDemo(made);
}

// Returned as a set because directory iteration has no fixed order, so whole folders can be
// compared directly.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(DemoSessionTest, PruneKeepsTheNewestAndThoseOnTheTable) {
  ScratchFolder folder;
  // 25 games, oldest first; the scores of games 2 and 4 are on the table.
  for (int i = 0; i < 25; ++i) {
    char name[64];
    // The zero-padded day makes name order the same as date order. Game i = 2 becomes 2026-12-03
    // with score 102.
    std::snprintf(name, sizeof name, "2026-12-%02d_10-00-00_%d.vdemo", i + 1, 100 + i);
    WriteFile(folder.path() / name, DemoWithRound(100 + i));
  }
  WriteFile(folder.path() / "notes.txt", "mine");
  // Dated before every game, so it would be among the first to go if age alone decided.
  WriteFile(folder.path() / "2026-11-30_damaged.vdemo", "not a demo at all");

  // The 20 newest are scores 105 to 124. Of the table's scores, 124 is already among them, while
  // 104 and 102 save two older games, so just 100, 101 and 103 go.
  demo::PruneDemos(folder.path().string(), {124, 104, 102, 0, 0}, 20);

  const std::set<std::string> kept = Names(folder.path());
  EXPECT_TRUE(kept.count("notes.txt"));
  EXPECT_TRUE(kept.count("2026-11-30_damaged.vdemo")) << "a file that is not a demo is never removed";
  EXPECT_TRUE(kept.count("2026-12-03_10-00-00_102.vdemo"));
  EXPECT_TRUE(kept.count("2026-12-05_10-00-00_104.vdemo"));
  for (const char* gone :
       {"2026-12-01_10-00-00_100.vdemo", "2026-12-02_10-00-00_101.vdemo", "2026-12-04_10-00-00_103.vdemo"})
    EXPECT_FALSE(kept.count(gone)) << gone;
  EXPECT_TRUE(kept.count("2026-12-06_10-00-00_105.vdemo"));
  EXPECT_TRUE(kept.count("2026-12-25_10-00-00_124.vdemo"));
  // The 20 newest, the two on the table, the damaged file and the notes.
  EXPECT_EQ(kept.size(), 20u + 2u + 2u);
}

TEST(DemoSessionTest, ASaveThatFailsSaysWhyAndLeavesNothing) {
  ScratchFolder folder;
  std::string why;
  EXPECT_FALSE(demo::SaveDemoFile((folder.path() / "missing" / "a.vdemo").string(), "bytes", &why));
  EXPECT_FALSE(why.empty());
  // The missing parent folder must not be created by the failed save.
  EXPECT_TRUE(Names(folder.path()).empty());
  EXPECT_TRUE(demo::SaveDemoFile((folder.path() / "a.vdemo").string(), "bytes", &why));
  // Comparing the whole set also shows that no temporary file stays beside the saved demo.
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{"a.vdemo"});
}

TEST(DemoSessionTest, APlaybackFolderHoldsTheDemosTableAndGoesAway) {
  ScratchFolder player(ScratchFolder::AsCurrentFolder);
  WriteFile(player.path() / "HiScores.dat", "0999900000000000000000000");
  WriteFile(player.path() / "Music.mid", "MThd");
  fs::path used;
  {
    demo::Header header;
    header.table = {1250, 900, -5, 0, 0};
    demo::PlaybackFolder folder;
    std::string why;
    ASSERT_TRUE(folder.Enter(header, player.path().string(), &why)) << why;
    // Noted while the playback folder is current, since its path is needed after the inner scope
    // has destroyed it.
    used = fs::current_path();
    EXPECT_NE(used, player.path());
    // Five fields of five characters, the minus sign counted in the width: 01250, 00900, -0005,
    // 00000, 00000.
    EXPECT_EQ(ReadFile(used / "HiScores.dat"), "0125000900-00050000000000");
    EXPECT_EQ(ReadFile(used / "Music.mid"), "MThd");
  }
  EXPECT_FALSE(fs::exists(used));
  EXPECT_EQ(fs::current_path(), player.path());
  EXPECT_EQ(ReadFile(player.path() / "HiScores.dat"), "0999900000000000000000000");
}

}  // namespace
