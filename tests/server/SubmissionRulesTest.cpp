// The rules a submission meets before it is queued: the name, the rate per
// address, and the demo's claimed length that scales the child's CPU time.
#include <gtest/gtest.h>

#include "demo/format/demo_file.h"
#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/PlayerName.h"
#include "programs/vantorel-scores/http/RateLimiter.h"
#include "programs/vantorel-scores/verify/DemoClaims.h"

namespace scores {
namespace {

TEST(PlayerNameTest, AcceptsAndTrims) {
  const std::pair<std::string, std::string> cases[] = {
      {"Ada", "Ada"},
      {"  Ada  ", "Ada"},
      {"\u3000\u00a0Ada\u00a0", "Ada"},
      {"sixteen chars ok", "sixteen chars ok"},
      {"\u5c71\u7530\u592a\u90ce", "\u5c71\u7530\u592a\u90ce"},
      {"\u0645\u062d\u0645\u062f", "\u0645\u062d\u0645\u062f"},
      {"\u0928\u092e\u0938\u094d\u0924\u0947", "\u0928\u092e\u0938\u094d\u0924\u0947"},
      {"Zo\u00eb-\u00d8 (2nd)!", "Zo\u00eb-\u00d8 (2nd)!"},
      {"\U0001F680 rocket", "\U0001F680 rocket"},
      {std::string(16, 'x'), std::string(16, 'x')},
      {"Zoe\u0308", "Zoe\u0308"},
      {"a\u0301\u0302\u0303\u0304", "a\u0301\u0302\u0303\u0304"},
      {"\u0e01\u0e34\u0e48", "\u0e01\u0e34\u0e48"},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
  };
  for (const auto& [raw, clean] : cases) EXPECT_EQ(CleanPlayerName(raw), clean) << raw;
}

TEST(PlayerNameTest, Refuses) {
  // The explicit length 3 keeps the NUL in "a\0b"; built from the bare literal, the string would
  // end at "a", a good name. The literal after \xbf is split because a following a would be read
  // as another hex digit. The byte cases from \xff to \xe2\x82 are malformed UTF-8: overlong
  // forms, a surrogate, a value past U+10FFFF and a sequence cut short.
  const std::string cases[] = {
      "",
      "   ",
      std::string(17, 'x'),
      std::string(10000, 'x'),
      "<b>",
      "a\tb",
      "a\nb",
      std::string("a\0b", 3),
      "a\x7f",
      "\xc2\x85",
      "\u202eabc",
      "a\u2066b\u2069",
      "a\u200fb",
      "a\u200bb",
      "\u061cab",
      "\xef\xbb\xbf"
      "a",
      "\xff",
      "\xc0\xaf",
      "\xe0\x80\xaf",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "ab\xe2\x82",
      "\ue000",
      "\U000E0041",
      // Names that show nothing, or a letter under a pile of marks.
      "\u3164\u3164",
      "\u2800",
      "\u115f\u1160",
      "\uffa0",
      "a\u034f",
      "\u0301\u0302",
      "\u0301a",
      "a \u0301",
      "a\u0301\u0302\u0303\u0304\u0305",
      "x\ufe0f",
  };
  for (const std::string& raw : cases) EXPECT_FALSE(CleanPlayerName(raw)) << raw;
}

TEST(RateLimiterTest, AllowsTheRateAndRefillsOverAMinute) {
  RateLimiter rate(3);
  // One reading of the clock is passed to every call, so the test moves time by adding seconds and
  // never has to wait.
  auto now = RateLimiter::Clock::now();
  EXPECT_TRUE(rate.Allow("a", 1.0, now));
  EXPECT_TRUE(rate.Allow("a", 1.0, now));
  EXPECT_TRUE(rate.Allow("a", 1.0, now));
  EXPECT_FALSE(rate.Allow("a", 1.0, now));
  // Each key has its own budget, so "b" passes while "a" is exhausted.
  EXPECT_TRUE(rate.Allow("b", 1.0, now));
  // Three a minute gives back one in 20 seconds: after 19 there is 0.95 of a request, too little,
  // and after 21 there is 1.05. The refusal at 19 must not restart the wait, or 21 would fail as
  // well. The success at 21 leaves 0.05, so 22 is refused.
  EXPECT_FALSE(rate.Allow("a", 1.0, now + std::chrono::seconds(19)));
  EXPECT_TRUE(rate.Allow("a", 1.0, now + std::chrono::seconds(21)));
  EXPECT_FALSE(rate.Allow("a", 1.0, now + std::chrono::seconds(22)));
}

// A demo of `frames` frames that a recorder could have written: a clock
// reading for each frame and a check every 30 and at the end.
demo::Demo PlayableDemo(std::uint32_t frames) {
  demo::Demo made;
  made.header.game = "1.0.0";
  made.header.build = "headless";
  demo::ClockWriter clock;
  // The bound is inclusive: n frames take n + 1 readings, from 0 up to n * 33.
  for (std::uint32_t frame = 0; frame <= frames; ++frame) clock.Add(frame * 33);
  made.channels[demo::ClockChannel] = clock.Finish();
  demo::ChannelWriter checks(&made.channels[demo::CheckChannel]);
  std::uint32_t last = 0;
  for (std::uint32_t frame = demo::checkEvery; frame <= frames;
       frame += demo::checkEvery, ++made.trailer.checks) {
    demo::WriteCheck(checks, last, demo::Check{frame, 1, 0, 3, 1000});
    last = frame;
  }
  // The closing check is written even when the loop has just written one at the same frame. For
  // 300 frames that makes ten from the loop and an eleventh here, and the trailer has to count
  // them all.
  demo::WriteCheck(checks, last, demo::Check{frames, 1, 0, 3, 1000});
  ++made.trailer.checks;
  made.trailer.frames = frames;
  return made;
}

TEST(DemoClaimsTest, ReadsTheFramesTheBodyHoldsOrNothing) {
  EXPECT_EQ(ClaimedFrames(demo::WriteDemo(PlayableDemo(5400))), 5400);
  // A trailer that claims more than the body holds is no demo at all.
  demo::Demo boasting = PlayableDemo(300);
  // Only the trailer is changed, after the channels were built, so the mismatch with the body is
  // the sole reason to refuse.
  boasting.trailer.frames = 4'000'000;
  EXPECT_EQ(ClaimedFrames(demo::WriteDemo(boasting)), 0);
  std::string damaged = demo::WriteDemo(PlayableDemo(300));
  // The text "frames": with its quotes and colon is nine characters long, so this hits the first
  // digit and turns 300 into 900.
  damaged[damaged.find("\"frames\":300") + 9] = '9';
  EXPECT_EQ(ClaimedFrames(damaged), 0);
  // The number after body does not fit in 64 bits, so parsing has to fail rather than wrap round
  // to some small value.
  EXPECT_EQ(ClaimedFrames("VANTOREL DEMO 1\n{}\nbody 99999999999999999999 1\nzz\n{\"frames\":5}\n"), 0);
  EXPECT_EQ(ClaimedFrames("GIF89a"), 0);
}

TEST(DemoClaimsTest, CpuTimeScalesWithTheClaimWithinBounds) {
  // Zero is also what ClaimedFrames answers for a demo it refuses, so that answer maps to the
  // least time.
  EXPECT_EQ(CpuSecondsFor(0), minChildCpuSeconds);
  EXPECT_EQ(CpuSecondsFor(-100), minChildCpuSeconds);
  // 54000 frames against 5400: the shorter claim must stay below the upper bound, or the two would
  // come out equal.
  EXPECT_GT(CpuSecondsFor(30 * 60 * 30), CpuSecondsFor(30 * 60 * 3));
  // These claims lie beyond 32 bits and at the top of 64, where a narrowing or an overflowing
  // product could come out small or negative instead of at the maximum.
  EXPECT_EQ(CpuSecondsFor(std::int64_t{1} << 31), maxChildCpuSeconds);
  EXPECT_EQ(CpuSecondsFor(INT64_MAX), maxChildCpuSeconds);
}

}  // namespace
}  // namespace scores
