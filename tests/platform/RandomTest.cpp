// The C runtime's random sequence, which the game's determinism rests on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"

namespace {

// Checks the exact numbers the runtime's generator gives and how many draws it counts. The
// generator's state is shared and carries over from draw to draw and test to test, so each test
// seeds or resets it before Draw collects values in order.
std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(crt::rand());
  return values;
}

TEST(RandomTest, Sequence_MatchesTheWindowsRuntimeForKnownSeeds) {
  struct Case {
    unsigned seed;
    std::vector<int> first;
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    crt::srand(c.seed);
    EXPECT_EQ(Draw(5), c.first) << "seed " << c.seed;
  }
}

TEST(RandomTest, Start_BehavesAsSeedOneAndResetReturnsThere) {
  headless::Reset();
  const std::vector<int> fromStart = Draw(3);
  EXPECT_EQ(fromStart, (std::vector<int>{41, 18467, 6334}));
  headless::Reset();
  EXPECT_EQ(Draw(3), fromStart);
}

TEST(RandomTest, Draws_AreCountedFromTheLastSeed) {
  crt::srand(7);
  EXPECT_EQ(headless::RandomDraws(), 0u);
  // The values are thrown away, as only the count matters here.
  Draw(4);
  EXPECT_EQ(headless::RandomDraws(), 4u);
  crt::srand(7);
  EXPECT_EQ(headless::RandomDraws(), 0u);
}

TEST(RandomTest, Results_StayWithinRandMax) {
  // The seed has its top bit set, so a result that kept the state's sign would show up as
  // negative.
  crt::srand(0xDEADBEEF);
  for (int value : Draw(10000)) {
    ASSERT_GE(value, 0);
    ASSERT_LE(value, crt::RandMax);
  }
}

}  // namespace
