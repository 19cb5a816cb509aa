// The figures of a round, from frames made by hand: what counts as an
// appearance, a change of keys and a reaction, and what never came.
#include "programs/vantorel-replay/Figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "programs/vantorel-replay/SkyWatch.h"

namespace {

using replay::FigureCounter;
using replay::FigureFrame;

// One character a frame of a round: '.' nothing, 'a' an alien appears, 'b' a
// bomb appears, 'k' the keys change, 'K' the keys change and an alien
// appears, 'x' a life is lost. The round ends after the last character (the
// pause's first frame, which belongs to it, is the last one). Fire is held
// in the frames marked by `fire` ('f').
std::vector<FigureFrame> Round(const std::string& marks, const std::string& fire = "") {
  std::vector<FigureFrame> frames;
  int lives = 3;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    FigureFrame frame;
    const bool last = i + 1 == marks.size();
    frame.inRound = !last;
    frame.roundOver = last;
    const char mark = marks[i];
    frame.aliensAppeared = mark == 'a' || mark == 'K';
    frame.bombsAppeared = mark == 'b';
    frame.keysChanged = mark == 'k' || mark == 'K';
    if (mark == 'x') --lives;
    frame.lives = lives;
    frame.fireHeld = i < fire.size() && fire[i] == 'f';
    frames.push_back(frame);
  }
  return frames;
}

demo::RoundFigures Only(const std::vector<FigureFrame>& frames) {
  FigureCounter counter;
  // Two frames of the title screen first: the frame numbers start at 3.
  counter.AddFrame(1, FigureFrame{});
  counter.AddFrame(2, FigureFrame{});
  std::uint32_t number = 3;
  for (const FigureFrame& frame : frames) counter.AddFrame(number++, frame);
  EXPECT_EQ(counter.Finished().size(), 1u);
  return counter.Finished().empty() ? demo::RoundFigures{} : counter.Finished().front();
}

struct ReactionCase {
  const char* what;
  const char* marks;
  std::optional<std::uint32_t> shortest;
  std::optional<std::uint32_t> median;
};

TEST(FigureCounter, ReactionsRunFromTheEarliestUnansweredAppearanceToTheNextChange) {
  const ReactionCase cases[] = {
      {"no appearance", "..k..k...", std::nullopt, std::nullopt},
      {"appearances and no change: the reaction never came", ".a..b.....", std::nullopt, std::nullopt},
      {"one reaction", ".a...k..", 4, 4},
      {"a second appearance waits with the first", "a.b..k..", 5, 5},
      {"keys held through: the later change answers", "a.........k.", 10, 10},
      {"a change in the appearance's own frame does not answer it", "..K...k.", 4, 4},
      {"changes before any appearance answer nothing", "k.k.a..k.", 3, 3},
      {"the last appearance left unanswered adds nothing", "a..k.b....", 3, 3},
      {"the median is the lower middle one", "a.k.a...k.a.....k.a..k.", 2, 3},
  };
  for (const ReactionCase& c : cases) {
    const demo::RoundFigures figures = Only(Round(c.marks));
    EXPECT_EQ(figures.reactionShortest, c.shortest) << c.what;
    EXPECT_EQ(figures.reactionMedian, c.median) << c.what;
  }
}

TEST(FigureCounter, CountsChangesFireLivesAndAliensOfTheRoundOnly) {
  // 33 frames: 1.089 seconds at the game's pace.
  const demo::RoundFigures figures =
      Only(Round("k.a.b.x..a.k.x.b..K.......k......", "ffff.ffff......................."));
  EXPECT_NEAR(figures.keyChangesPerSecond, 4 / 1.089, 0.005);
  EXPECT_NEAR(figures.fireShare, 8.0 / 33, 0.0005);
  EXPECT_EQ(figures.livesLost, 2);
  EXPECT_EQ(figures.aliensMet, 3);
}

TEST(FigureCounter, GivesEachFinishedRoundItsOwnFiguresAndNoneToAnUnfinishedOne) {
  FigureCounter counter;
  std::uint32_t number = 1;
  auto play = [&](const std::vector<FigureFrame>& frames) {
    for (const FigureFrame& frame : frames) counter.AddFrame(number++, frame);
  };
  // An appearance left unanswered at the end of the first round is not
  // answered by the second round's first change.
  play(Round("a..k.a.."));
  FigureFrame pause;
  pause.roundOver = true;
  play({pause, pause});
  play(Round(".k..a.k."));
  // Straight on into a third round, which the demo ends in the middle of.
  std::vector<FigureFrame> unfinished = Round("a.k");
  unfinished.back().inRound = true;
  unfinished.back().roundOver = false;
  play(unfinished);

  ASSERT_EQ(counter.Finished().size(), 2u);
  EXPECT_EQ(counter.Finished()[0].reactionShortest, 3u);
  EXPECT_EQ(counter.Finished()[1].reactionShortest, 2u);
  EXPECT_EQ(counter.Finished()[1].aliensMet, 1);
  EXPECT_EQ(counter.Unanswered(), std::nullopt);
}

SkyThing Thing(int id, bool bomb, int left, int top, int vy = 0) {
  SkyThing thing;
  thing.id = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id) * 64);
  thing.bomb = bomb;
  thing.picture = reinterpret_cast<const void*>(bomb ? 16 : 32);
  thing.position = RECT{left, top, left + 10, top + 10};
  thing.velocity = POINT{0, vy};
  return thing;
}

TEST(SkyWatch, TellsANewBombOnAFreedAddressFromOneThatFell) {
  replay::SkyWatch sky;
  sky.Look({Thing(1, false, 100, 100), Thing(2, true, 200, 300, 4)});
  // The bomb fell a step; the alien moved; nothing is new.
  auto appeared = sky.Look({Thing(1, false, 103, 98), Thing(2, true, 200, 304, 4)});
  EXPECT_EQ(appeared.aliens + appeared.bombs, 0);
  // The bomb at address 2 was removed and a new one dropped there.
  appeared = sky.Look({Thing(1, false, 106, 96), Thing(2, true, 110, 106, 4)});
  EXPECT_EQ(appeared.bombs, 1);
  EXPECT_EQ(appeared.aliens, 0);
  // A new alien at a new address; then the list emptied and filled again.
  appeared = sky.Look({Thing(1, false, 109, 94), Thing(3, false, 0, 0)});
  EXPECT_EQ(appeared.aliens, 1);
  appeared = sky.Look({Thing(1, false, 109, 94)}, true);
  EXPECT_EQ(appeared.aliens, 1);
}

}  // namespace
