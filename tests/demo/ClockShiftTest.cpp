// A game in a score table's session: which environments give one, and the
// shifted clock, whose first reading once the window is open is the seed and
// which runs on in real time from there, across the 32-bit wrap.
#include "demo/clock_shift.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/hosts/headless/headless.h"
#include "platform/hosts/seam.h"

namespace {

TEST(ClockShiftTest, TheEnvironmentGivesASessionOnlyWithAGoodTokenAndSeed) {
  struct Case {
    const char* token;  // null: unset
    const char* seed;
    std::optional<std::uint32_t> given;
  };
  const Case cases[] = {
      {nullptr, nullptr, std::nullopt},
      {"abc.DEF_1-2", "0", 0u},
      {"abc", "4294967295", 4294967295u},
      {"abc", "4294967296", std::nullopt},
      {"abc", "-1", std::nullopt},
      {"abc", "+5", std::nullopt},
      {"abc", " 5", std::nullopt},
      {"abc", "5x", std::nullopt},
      {"abc", "", std::nullopt},
      {"abc", nullptr, std::nullopt},
      {nullptr, "5", std::nullopt},
      {"a b", "5", std::nullopt},
      {"a\nb", "5", std::nullopt},
      // 129 characters: one more than a token holds.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "5", std::nullopt},
  };
  for (const Case& c : cases) {
    const char* token = c.token;
    if (token)
      setenv("VANTOREL_SESSION", token, 1);
    else
      unsetenv("VANTOREL_SESSION");
    if (c.seed)
      setenv("VANTOREL_SEED", c.seed, 1);
    else
      unsetenv("VANTOREL_SEED");
    const std::optional<demo::SessionStart> session = demo::SessionFromEnvironment("test");
    ASSERT_EQ(session.has_value(), c.given.has_value())
        << (token ? token : "(none)") << " " << (c.seed ? c.seed : "");
    if (session) {
      EXPECT_EQ(session->seed, *c.given);
      EXPECT_EQ(session->token, token);
    }
  }
  unsetenv("VANTOREL_SESSION");
  unsetenv("VANTOREL_SEED");
}

TEST(ClockShiftTest, TheFirstReadingInTheWindowIsTheSeedAndTimeRunsOnAcrossTheWrap) {
  headless::Reset();
  headless::SetTickCount(123456);
  demo::InstallClockShift(4294967290u);
  host::Seam& seam = host::Installed();
  // Readings before the window opens seed nothing.
  seam.TickCount();
  headless::AdvanceTime(700);
  std::string why;
  ASSERT_TRUE(seam.OpenWindow("Vantorel", 0, 0, 100, 100, &why)) << why;
  headless::AdvanceTime(3);
  EXPECT_EQ(seam.TickCount(), 4294967290u);
  EXPECT_EQ(seam.TickCount(), 4294967290u);
  headless::AdvanceTime(34);
  EXPECT_EQ(seam.TickCount(), 28u);
  EXPECT_EQ(seam.MessageTime(), 28u);
  headless::AdvanceTime(1000);
  EXPECT_EQ(seam.TickCount(), 1028u);
  seam.CloseWindow();
}

}  // namespace
