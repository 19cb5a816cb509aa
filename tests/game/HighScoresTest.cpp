/*
 * Checks the high score table in memory and its file of five records of five characters, from
 * ranking a score to saving beside another copy of the game. The file tests write HiScores.dat,
 * load it, rank rounds or set the table directly, then save and compare the bytes. Score and table
 * are globals shared by all tests, so each test sets up what it relies on. Order matters: a save
 * ranks the rounds finished since the last load or save into a stored table that has changed
 * meanwhile, so a load must come before the rounds.
 */
#include "game/HighScores.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "tests/game/GameFixture.h"

namespace {

using gametest::ReadFile;
using gametest::WriteFile;
using Table = std::array<int, highScoreCount>;

Table CurrentTable() {
  Table table{};
  for (int i = 0; i < highScoreCount; ++i) table[i] = highScores[i];
  return table;
}

// Writes the entries without ranking, so a later save has no finished rounds from here to carry
// into a changed file.
void SetTable(const Table& table) {
  for (int i = 0; i < highScoreCount; ++i) highScores[i] = table[i];
}

// Goes through the score global and RankScore, as RankScore takes no argument. Rounds too low for
// the table still matter, because a save may rank them into another one.
void Play(std::initializer_list<int> rounds) {
  for (int round : rounds) {
    score = round;
    RankScore();
  }
}

class HighScoresTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  gametest::ScratchFolder folder_{gametest::ScratchFolder::AsCurrentFolder};
};

TEST_F(HighScoresTest, RankScore_EntersBelowEveryEntryItDoesNotBeat) {
  struct Case {
    Table before;
    int score;
    Table after;
  };
  // A score goes in front of the first entry it strictly beats. With 350 the first lower entry is
  // 300, so 300 and 200 move down one place and 100 drops out. A score that beats no entry leaves
  // the table alone, even when it equals the last one.
  const Case cases[] = {
      {{500, 300, 300, 100, 0}, 300, {500, 300, 300, 300, 100}},  // equal ranks below
      {{500, 300, 300, 100, 0}, 0, {500, 300, 300, 100, 0}},      // equal to the last: out
      {{500, 300, 300, 100, 0}, 1, {500, 300, 300, 100, 1}},
      {{0, 0, 0, 0, 0}, -20, {0, 0, 0, 0, 0}},
      {{500, 400, 300, 200, 100}, 900, {900, 500, 400, 300, 200}},
      {{500, 400, 300, 200, 100}, 350, {500, 400, 350, 300, 200}},
      {{-5, -10, -15, -20, -25}, -12, {-5, -10, -12, -15, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score);
    SetTable(c.before);
    score = c.score;
    RankScore();
    EXPECT_EQ(CurrentTable(), c.after);
  }
}

TEST_F(HighScoresTest, Load_ReadsEachRecordFromItsOwnFiveBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    Table expected;
  };
  // Bytes are cut into fives before any number is read, so bad text in one record cannot shift the
  // next. The row with letters splits into abcde, 12x45, 00100, -+123 and a lone minus: reading
  // stops at the first character that does not fit, which gives 0, 12, 100, 0 and 0. Missing
  // records count as 0.
  const Case cases[] = {
      {"five records", "0050000400003000020000010", {500, 400, 300, 200, 10}},
      {"cut after two and a half", "005000040000", {500, 400, 0, 0, 0}},
      {"empty", "", {0, 0, 0, 0, 0}},
      {"signs", "-0005+0042-9999999990000", {-5, 42, -9999, 99999, 0}},
      {"blanks before a number", "  123\t\n 4500000000000", {123, 45, 0, 0, 0}},
      {"a blank inside a number", "12 3400000000000000000000", {12, 0, 0, 0, 0}},
      {"letters and doubled signs", "abcde12x4500100-+123-", {0, 12, 100, 0, 0}},
      {"longer than 25 bytes", "00001000020000300004000059999999999", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("HiScores.dat", c.bytes);
    // Sevens occur in no expected table, so an entry the load failed to overwrite would show.
    SetTable({7, 7, 7, 7, 7});
    EXPECT_TRUE(LoadHighScores());
    EXPECT_EQ(CurrentTable(), c.expected);
  }
}

TEST_F(HighScoresTest, Load_WithoutAFileGivesFiveZeros) {
  SetTable({7, 7, 7, 7, 7});
  // The result is false, yet the table is still cleared rather than left at its old values.
  EXPECT_FALSE(LoadHighScores());
  EXPECT_EQ(CurrentTable(), (Table{0, 0, 0, 0, 0}));
}

TEST_F(HighScoresTest, Save_WritesFiveFiveCharacterRecords) {
  struct Case {
    Table table;
    const char* bytes;
  };
  // A minus sign takes one of the five characters, so the range is -9999 to 99999. Thus -5 becomes
  // -0005, and INT_MIN is written as -9999.
  const Case cases[] = {
      {{99999, 0, 0, 0, 0}, "9999900000000000000000000"},
      {{500, 250, -5, -9999, 1}, "0050000250-0005-999900001"},
      // Values that cannot be written in five characters keep to the nearest that can.
      {{100000, INT_MAX, -10000, INT_MIN, 12}, "9999999999-9999-999900012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    SetTable(c.table);
    EXPECT_TRUE(SaveHighScores());
    EXPECT_EQ(ReadFile("HiScores.dat"), c.bytes);
    EXPECT_FALSE(std::filesystem::exists("HiScores.tmp"));
  }
}

TEST_F(HighScoresTest, Save_ThenLoad_GivesTheTableBack) {
  const Table table{123456, 800, 0, -5, -20000};
  SetTable(table);
  ASSERT_TRUE(SaveHighScores());
  SetTable({});
  ASSERT_TRUE(LoadHighScores());
  // Clamping happens on the way to the file: 123456 comes back as 99999 and -20000 as -9999.
  EXPECT_EQ(CurrentTable(), (Table{99999, 800, 0, -5, -9999}));
}

TEST_F(HighScoresTest, Save_ReplacesALongerFileWithTwentyFiveBytes) {
  WriteFile("HiScores.dat", "0000100002000030000400005extra bytes");
  // Makes the stored table the one this copy knows. Without it the save could take the file for
  // another copy's work and, with no rounds to rank in, keep that table instead of the one set
  // below.
  ASSERT_TRUE(LoadHighScores());
  SetTable({5, 4, 3, 2, 1});
  EXPECT_TRUE(SaveHighScores());
  EXPECT_EQ(ReadFile("HiScores.dat"), "0000500004000030000200001");
}

TEST_F(HighScoresTest, Save_ThatFailsLeavesTheStoredTableWhole) {
  const std::string stored = "0090000800007000060000500";
  struct Case {
    const char* what;
    void (*prepare)();
  };
  const Case cases[] = {
      {"a read-only table", [] { chmod("HiScores.dat", 0444); }},
      {"a folder in the table's place",
       [] {
         std::filesystem::remove("HiScores.dat");
         std::filesystem::create_directory("HiScores.dat");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case leaves a folder under this name, which WriteFile could not write to.
    std::filesystem::remove_all("HiScores.dat");
    WriteFile("HiScores.dat", stored);
    c.prepare();
    SetTable({1, 2, 3, 4, 5});

    EXPECT_FALSE(SaveHighScores());

    // Only the read-only case still has a file to compare. With the folder, the test asks just for
    // a reported failure and no leftover HiScores.tmp.
    if (std::filesystem::is_regular_file("HiScores.dat")) {
      EXPECT_EQ(ReadFile("HiScores.dat"), stored);
    }
    EXPECT_FALSE(std::filesystem::exists("HiScores.tmp"));
    // Gives back write permission, so that the next case and the folder's clean-up do not meet a
    // read-only entry.
    chmod("HiScores.dat", 0755);
  }
}

// Two copies of the game in one folder, each finishing rounds of its own:
// whichever closes last, the records of both are kept. The other copy is a
// real second process, forked once both have read the same stored table.
TEST_F(HighScoresTest, Save_KeepsTheRoundsOfAnotherCopyInEitherOrderOfClosing) {
  for (const bool otherClosesFirst : {true, false}) {
    SCOPED_TRACE(otherClosesFirst ? "the other copy closes first" : "this copy closes first");
    WriteFile("HiScores.dat", "0090000800007000060000500");
    // Two pipes set the order of the processes. The child sends a byte through the first once it
    // has loaded and played, and waits on the second for leave to save.
    int loaded[2];
    int closeNow[2];
    ASSERT_EQ(pipe(loaded), 0);
    ASSERT_EQ(pipe(closeNow), 0);
    const pid_t other = fork();
    ASSERT_NE(other, -1);
    if (other == 0) {
      LoadHighScores();
      Play({9900, 650});
      char byte = 0;
      const bool told = write(loaded[1], &byte, 1) == 1 && read(closeNow[0], &byte, 1) == 1;
      // Ends the child at once, without running the destructors and test framework it inherited;
      // the fixture's would act on the scratch folder the parent still uses. The exit status is
      // its only report: 0 when both pipe steps and the save succeeded.
      _exit(told && SaveHighScores() ? 0 : 1);
    }
    ASSERT_TRUE(LoadHighScores());
    Play({945, 750, 170});
    char byte = 0;
    // Blocks until the child has loaded the table, so neither copy can save before the other has
    // read the original.
    ASSERT_EQ(read(loaded[0], &byte, 1), 1);

    auto closeOther = [&] {
      ASSERT_EQ(write(closeNow[1], &byte, 1), 1);
      int status = 0;
      // Waits for the child to finish, so its save is complete before this copy goes on to save or
      // to read the file.
      ASSERT_EQ(waitpid(other, &status, 0), other);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    if (otherClosesFirst) closeOther();
    EXPECT_TRUE(SaveHighScores());
    if (!otherClosesFirst) closeOther();

    // Both orders must give the same five: 9900 from the other copy, 945 and 750 from this one,
    // 900 and 800 from the stored table. The rest, 700, 650, 600, 500 and 170, fall below.
    EXPECT_EQ(ReadFile("HiScores.dat"), "0990000945009000080000750");
    for (int end : {loaded[0], loaded[1], closeNow[0], closeNow[1]}) close(end);
  }
}

// The stored table changed under this copy (another copy, or the page's
// storage as another tab left it): this run's finished rounds are ranked into
// it, also those that did not make this copy's own table.
TEST_F(HighScoresTest, Save_RanksThisRunsRoundsIntoTheTableStoredAtTheClose) {
  struct Case {
    const char* atStart;
    std::initializer_list<int> rounds;
    const char* atClose;  // nullptr: the stored table has gone
    const char* saved;
  };
  // In the first row 50 misses the starting table of 100, 90, 80, 70 and 60, but the file holds
  // only 10 and zeros at the close, so 50 goes in above 10. With no rounds the changed file stays
  // as it is. With the file gone, this copy's own table is written, without the 50.
  const Case cases[] = {
      {"0010000090000800007000060", {50}, "0001000000000000000000000", "0005000010000000000000000"},
      {"0010000090000800007000060", {50, 120, 5}, "0001000000000000000000000", "0012000050000100000500000"},
      {"0010000090000800007000060", {}, "0001000000000000000000000", "0001000000000000000000000"},
      {"0010000090000800007000060", {50}, nullptr, "0010000090000800007000060"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atClose ? c.atClose : "gone");
    WriteFile("HiScores.dat", c.atStart);
    ASSERT_TRUE(LoadHighScores());
    Play(c.rounds);
    if (c.atClose) WriteFile("HiScores.dat", c.atClose);
    else std::filesystem::remove("HiScores.dat");
    EXPECT_TRUE(SaveHighScores());
    EXPECT_EQ(ReadFile("HiScores.dat"), c.saved);
  }
}

// A second save ranks in only the rounds finished since the first, so the
// copy that saved between them does not see this copy's records twice.
TEST_F(HighScoresTest, Save_AddsEachRoundOnceOverSaves) {
  WriteFile("HiScores.dat", "0090000800007000060000500");
  ASSERT_TRUE(LoadHighScores());
  Play({945});
  ASSERT_TRUE(SaveHighScores());
  WriteFile("HiScores.dat", "0990000945009000080000700");  // another copy's save
  Play({750});
  ASSERT_TRUE(SaveHighScores());
  // Ranking 945 in a second time would give 9900, 945, 945, 900 and 800 and push out the new 750.
  EXPECT_EQ(ReadFile("HiScores.dat"), "0990000945009000080000750");
}

}  // namespace
