// The player of demo files on the real game and the headless host: a paced
// replay at each speed, the keys of the person watching it (speeds, the next
// round, Esc), and how it says it ended. The host's clock stands for real
// time: at each Idle it moves on by as long as the host was allowed to wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "demo/demo.h"
#include "demo/demo_session.h"
#include "demo/player.h"
#include "game/DemoFacts.h"
#include "platform/hosts/headless/headless.h"
#include "platform/hosts/host.h"
#include "platform/resource_module.h"
#include "programs/vantorel-replay/DemoRun.h"
#include "programs/vantorel-replay/KeyScript.h"
#include "programs/vantorel-replay/Replay.h"
#include "tests/support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;

// A round from frame 1 to its end at frame 1547, the end-of-round pause, and
// Enter starting the second round in frame 1600.
constexpr const char* twoRounds =
    "1 enter\n2 left space\n60 right space\n130 space\n131 deactivate\n131 activate\n200 left\n"
    "260 none\n300 right space\n420 left space\n700 space\n900 enter\n901 right space\n1100 none\n"
    "1300 left space\n1600 enter\n1601 space\n";
constexpr int secondRoundStarts = 1600;
const std::string times = "\u00d7";

// Records the game played from `keys` for `frames` frames into `path`.
void Record(const std::string& path, const std::string& keys, int frames) {
  ScratchFolder game(ScratchFolder::AsCurrentFolder);
  std::istringstream text(keys);
  std::optional<replay::KeyScript> script = replay::KeyScript::Parse(text, nullptr);
  ASSERT_TRUE(script);
  replay::StartRecordingRun();
  replay::ReplaySettings settings;
  settings.startTick = 5000;
  settings.frames = frames;
  settings.input = &*script;
  ASSERT_EQ(replay::RunReplay(settings).failure, "");
  std::string why;
  ASSERT_TRUE(replay::FinishRecording(path, &why)) << why;
}

// How long the demo took to play, from its first reading of the clock to its last.
DWORD PlayedFor(const std::string& path) {
  demo::Demo read;
  std::string why;
  EXPECT_TRUE(demo::LoadDemoFile(path, &read, &why)) << why;
  demo::ClockReader clock(read.channels[demo::ClockChannel], 0);
  demo::Tick first = 0;
  demo::Tick tick = 0;
  clock.Next(&first);
  for (demo::Tick next; clock.Next(&next);) tick = next;
  return tick - first;
}

// How long a real host waits for an event before it looks again.
constexpr DWORD longestHostWait = host::EventWaitWithin(0xFFFFFFFF);

struct Played {
  demo::Player::Ending ending;
  DWORD hostTime = 0;  // the host's clock from the window's opening to the close
};

// Plays the demo; `onIdle` runs at each Idle of the host, after the clock has
// moved on, with the frames run so far. A wait until an event lasts as long as
// a host waits when none comes.
Played Play(demo::Player& player, const std::string& path, const demo::PlaySettings& settings,
            const std::function<void(std::uint32_t frame)>& onIdle = {}) {
  replay::InstallDemos();
  Played played;
  played.ending = player.Play(path, "", settings, [&] {
    headless::Reset();
    headless::SetIdleHandler([&] {
      const DWORD wait = headless::IdleWait();
      headless::AdvanceTime(wait == 0xFFFFFFFF ? longestHostWait : wait);
      if (onIdle) onIdle(demo::FramesRun());
    });
    char commandLine[] = "";
    const int exitCode = WinMain(ModuleHandle(*ResourcesIn(player.DemoHeader().language)), nullptr,
                                 commandLine, SW_SHOWNORMAL);
    played.hostTime = headless::CurrentTick();
    headless::SetIdleHandler({});
    return exitCode;
  });
  return played;
}

std::uint64_t WindowHash() {
  return demo::HashPixels(headless::WindowPixels(),
                          static_cast<std::size_t>(headless::WindowWidth()) * headless::WindowHeight());
}

// Holds a key of the person watching from one Idle to the next.
class Hand {
 public:
  void Press(int key) {
    headless::SetKey(key, true);
    held_ = key;
  }
  void Release() {
    if (held_) headless::SetKey(held_, false);
    held_ = 0;
  }

 private:
  int held_ = 0;
};

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    Record(Short(), "1 enter\n2 left space\n100 right space\n200 none\n", 300);
    Record(Long(), twoRounds, 1700);
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string Short() { return (folder_->path() / "short.vdemo").string(); }
  static std::string Long() { return (folder_->path() / "long.vdemo").string(); }

 private:
  static ScratchFolder* folder_;
};
ScratchFolder* PlayerTest::folder_ = nullptr;

TEST_F(PlayerTest, APause_IsRecordedAsTheKeyAndPlaysBackFrozenAndInSync) {
  ScratchFolder folder;
  const std::string path = (folder.path() / "paused.vdemo").string();
  Record(path, "1 enter\n2 left space\n40 pause\n60 right\n70 pause\n", 100);
  demo::Demo read;
  std::string why;
  ASSERT_TRUE(demo::LoadDemoFile(path, &read, &why)) << why;
  demo::ChannelReader events(read.channels[demo::EventChannel], 0);
  int pauseKeys = 0;
  for (demo::EventRecord record; !events.AtEnd() && demo::ReadEvent(events, &record);)
    pauseKeys += record.event.kind == demo::EventKind::PauseKey;
  EXPECT_EQ(pauseKeys, 4);

  demo::Player player;
  std::vector<std::uint32_t> pausedAt;
  std::uint64_t frozen = 0;
  int movedWhilePaused = 0;
  const Played run = Play(player, path, demo::PlaySettings{}, [&](std::uint32_t frame) {
    if (headless::WindowTitle() != "Vantorel - paused - replay 1" + times) {
      frozen = 0;
      return;
    }
    if (frozen == 0) {
      pausedAt.push_back(frame);
      frozen = WindowHash();
    }
    movedWhilePaused += WindowHash() != frozen || frame != pausedAt.back();
  });
  ASSERT_EQ(run.ending, demo::Player::Ending::InSync) << player.Failure();
  EXPECT_EQ(player.Result().checksMatched, player.Result().checksTotal);
  EXPECT_EQ(pausedAt, (std::vector<std::uint32_t>{39, 69}));
  EXPECT_EQ(movedWhilePaused, 0);
}

// The game sleeps through a pause until an event comes; in a replay the demo
// holds the events and the clock's next reading says when, so a pause
// replays as long as it was, however often the recorder looked meanwhile.
TEST_F(PlayerTest, APausedReplay_TakesAsLongAsThePauseDid) {
  ScratchFolder folder;
  const std::string path = (folder.path() / "paused.vdemo").string();
  Record(path, "1 enter\n2 left space\n40 pause\n200 pause\n220 none\n", 240);
  const double played = PlayedFor(path);
  demo::Player player;
  const Played run = Play(player, path, demo::PlaySettings{.paced = true});
  ASSERT_EQ(run.ending, demo::Player::Ending::InSync) << player.Failure();
  EXPECT_GE(run.hostTime, played * 0.95);
  EXPECT_LE(run.hostTime, played * 1.05 + 100);
}

TEST_F(PlayerTest, EachSpeed_PlaysTheDemoThatManyTimesFasterWithEveryCheckMatched) {
  const double played = PlayedFor(Short());
  ASSERT_GT(played, 9000);
  for (int speed : demo::playSpeeds) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    demo::Player player;
    const Played run = Play(player, Short(), demo::PlaySettings{.paced = true, .speed = speed});
    ASSERT_EQ(run.ending, demo::Player::Ending::InSync) << player.Failure();
    EXPECT_EQ(player.Result().checksMatched, player.Result().checksTotal);
    EXPECT_GE(run.hostTime, played / speed * 0.95);
    EXPECT_LE(run.hostTime, played / speed * 1.05 + 100);
    if (speed == 8) {
      EXPECT_LE(run.hostTime, played / 5);
    }
  }
}

TEST_F(PlayerTest, SpeedKeys_ChangeThePaceFromThenOnAndTheTitleSaysIt) {
  const double played = PlayedFor(Short());
  demo::Player player;
  Hand hand;
  std::map<std::uint32_t, std::string> titles;
  std::map<std::uint32_t, DWORD> clock;
  const Played run = Play(player, Short(), demo::PlaySettings{.paced = true}, [&](std::uint32_t frame) {
    hand.Release();
    // Once a frame, at its end.
    if (!titles.emplace(frame, headless::WindowTitle()).second) return;
    clock.emplace(frame, headless::CurrentTick());
    if (frame == 100) hand.Press('4');
    if (frame == 200) {
      EXPECT_FALSE(player.SetSpeed(3));
      EXPECT_EQ(player.Speed(), 8);
      hand.Press('3');
    }
  });
  ASSERT_EQ(run.ending, demo::Player::Ending::InSync) << player.Failure();
  EXPECT_EQ(titles[50], "Vantorel - replay 1" + times);
  EXPECT_EQ(titles[150], "Vantorel - replay 8" + times);
  EXPECT_EQ(titles[250], "Vantorel - replay 4" + times);
  // 100 frames of 34 ms each.
  EXPECT_NEAR(clock[100] - clock[0], 3400, 150);
  EXPECT_NEAR(clock[200] - clock[101], 3400 / 8, 50);
  EXPECT_NEAR(clock[300] - clock[201], 3400 / 4, 60);
  EXPECT_LT(run.hostTime, played / 2);
}

TEST_F(PlayerTest, NextRound_LandsOnTheFirstFrameOfTheNextRoundAndShowsNothingBefore) {
  // Where the rounds begin, and what each frame shows, in a plain replay.
  std::map<std::uint32_t, std::uint64_t> pictures;
  std::vector<std::uint32_t> roundStarts;
  bool wasInRound = false;
  {
    demo::Player player;
    const Played plain = Play(player, Long(), demo::PlaySettings{}, [&](std::uint32_t frame) {
      if (frame == 0 || pictures.count(frame)) return;
      pictures[frame] = WindowHash();
      const bool inRound = ReadGameFacts().inRound;
      if (inRound && !wasInRound) roundStarts.push_back(frame);
      wasInRound = inRound;
    });
    ASSERT_EQ(plain.ending, demo::Player::Ending::InSync) << player.Failure();
  }
  ASSERT_EQ(roundStarts, (std::vector<std::uint32_t>{1, secondRoundStarts}));

  struct Case {
    std::uint32_t pressedAt;
    const char* when;
  };
  for (const Case& c : {Case{100, "in the first round"}, Case{1560, "in the end-of-round pause"}}) {
    SCOPED_TRACE(c.when);
    demo::Player player;
    Hand hand;
    bool pressed = false;
    bool skipped = false;
    std::uint32_t landed = 0;
    int presentsWhenPressed = -1;
    int presentsBeforeLanding = -1;
    DWORD pressedTick = 0;
    DWORD landedTick = 0;
    std::uint64_t shown = 0;
    const Played run = Play(player, Long(), demo::PlaySettings{.paced = true}, [&](std::uint32_t frame) {
      hand.Release();
      if (!pressed) {
        if (frame != c.pressedAt) return;
        pressed = true;
        hand.Press('N');
        presentsWhenPressed = headless::PresentCount();
        pressedTick = headless::CurrentTick();
      } else if (player.SkippingToNextRound()) {
        skipped = true;
        presentsBeforeLanding = headless::PresentCount();
      } else if (skipped && landed == 0) {
        landed = frame;
        landedTick = headless::CurrentTick();
        shown = WindowHash();
        hand.Press(VK_ESCAPE);
      }
    });
    ASSERT_EQ(run.ending, demo::Player::Ending::Stopped) << player.Failure();
    EXPECT_EQ(landed, static_cast<std::uint32_t>(secondRoundStarts));
    EXPECT_EQ(shown, pictures[landed]) << "the first frame of the round is shown";
    EXPECT_EQ(presentsBeforeLanding, presentsWhenPressed) << "a skipped frame was shown";
    EXPECT_LT(landedTick - pressedTick, (landed - c.pressedAt) * 34 / 10) << "the skip was paced";
    // Stopped just after it landed, with every check up to there compared.
    const demo::PlayResult& result = player.Result();
    EXPECT_TRUE(result.stopped);
    EXPECT_GE(result.frames, landed);
    EXPECT_LE(result.frames, landed + 1);
    EXPECT_EQ(result.checksMatched, result.frames / demo::checkEvery);
    EXPECT_EQ(player.Failure(), "stopped at frame " + std::to_string(result.frames));
    EXPECT_NE(player.SummaryLine().find("\"stopped\":true"), std::string::npos) << player.SummaryLine();
  }
}

TEST_F(PlayerTest, NextRound_WithNoRoundLeftPlaysOnToTheEndInSync) {
  demo::Player player;
  Hand hand;
  DWORD pressedTick = 0;
  const Played run = Play(player, Long(), demo::PlaySettings{.paced = true}, [&](std::uint32_t frame) {
    hand.Release();
    if (frame == 1650 && pressedTick == 0) {
      pressedTick = headless::CurrentTick();
      hand.Press('N');
    }
  });
  ASSERT_EQ(run.ending, demo::Player::Ending::InSync) << player.Failure();
  EXPECT_EQ(player.Result().checksMatched, player.Result().checksTotal);
  EXPECT_LT(run.hostTime - pressedTick, 50 * 34 / 10);
  EXPECT_EQ(player.SummaryLine().find("stopped"), std::string::npos);
}

}  // namespace
