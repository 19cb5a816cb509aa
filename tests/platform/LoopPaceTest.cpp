// How long the layer lets the host wait when the message loop finds its queue
// empty: never past the moment the loop could act differently.
#include <gtest/gtest.h>

#include "platform/loop_pace_internal.h"

namespace {

class LoopPaceTest : public ::testing::Test {
 protected:
  void SetUp() override { pace::Reset(); }

  // A pass of the frame loop that read the clock and found no frame due.
  static DWORD Pass(DWORD tick) {
    pace::TickRead(tick);
    return pace::IdleWait(tick);
  }
  // A pass that read the clock and ran a frame (the frame polls the keys).
  static DWORD Frame(DWORD tick) {
    pace::TickRead(tick);
    pace::InputPolled();
    return pace::IdleWait(tick);
  }
  // The loop at a steady period, watched tick by tick from `from` until the
  // frame at `to`.
  static void PollEveryTick(DWORD from, DWORD to) {
    for (DWORD tick = from; tick < to; ++tick) ASSERT_EQ(Pass(tick), 1u) << tick;
  }
  // Frames at `start` and every `period` ticks after it, watched tick by tick
  // until the period is learnt and borne out; returns the last frame's tick.
  static DWORD Learn(DWORD start, DWORD period) {
    EXPECT_EQ(Frame(start), 1u);
    PollEveryTick(start + 1, start + period);
    EXPECT_EQ(Frame(start + period), 1u) << "a period just learnt is watched once more";
    PollEveryTick(start + period + 1, start + 2 * period);
    EXPECT_EQ(Frame(start + 2 * period), period) << "borne out";
    return start + 2 * period;
  }
};

TEST_F(LoopPaceTest, WhatThePassUsed_DecidesTheWait) {
  EXPECT_EQ(pace::IdleWait(100), pace::untilEvent) << "nothing used: only a message changes anything";
  pace::MessageTaken();
  EXPECT_EQ(pace::IdleWait(100), 0u) << "a message taken: look again at once";
  pace::InputPolled();
  EXPECT_EQ(pace::IdleWait(100), 1u) << "keys polled without the clock: every tick";
  EXPECT_EQ(Pass(100), 1u) << "the clock read, no period known yet: every tick";
  EXPECT_EQ(pace::IdleWait(100), pace::untilEvent);
}

TEST_F(LoopPaceTest, LearntPeriod_WaitsUntilTheTickTheNextFrameIsDue) {
  ASSERT_EQ(Learn(966, 34), 1034u) << "due again at 1068";
  EXPECT_EQ(Pass(1066), 2u) << "woken early";
  EXPECT_EQ(Pass(1068), 0u) << "due now: no wait at all";
  EXPECT_EQ(Pass(1068), 1u) << "the frame did not come: watched tick by tick, not spun";
  EXPECT_EQ(Pass(1070), 1u);
  EXPECT_EQ(Frame(1071), 34u) << "a late frame counts from its own start";
}

// A first interval held up (as by the machine at the program's start) is
// not taken for the period: the shorter one after it is.
TEST_F(LoopPaceTest, HeldUpFirstInterval_GivesWayToTheShorterNext) {
  EXPECT_EQ(Frame(1000), 1u);
  PollEveryTick(1001, 1096);
  EXPECT_EQ(Frame(1096), 1u);
  PollEveryTick(1097, 1130);
  EXPECT_EQ(Frame(1130), 1u) << "shortened: watched once more";
  PollEveryTick(1131, 1164);
  EXPECT_EQ(Frame(1164), 34u);
}

TEST_F(LoopPaceTest, MessageDuringAFrame_StillCountsTheFrame) {
  Learn(932, 34);
  pace::TickRead(1034);
  pace::InputPolled();
  pace::MessageTaken();
  EXPECT_EQ(pace::IdleWait(1034), 0u);
  EXPECT_EQ(Pass(1035), 33u);
}

TEST_F(LoopPaceTest, ShorterPeriod_IsLearntAgainWithinAFewDozenFrames) {
  DWORD tick = Learn(1000, 34);
  // The loop now runs a frame every 20 ticks; until an interval is watched
  // tick by tick again the wait still aims at 34.
  int framesUntilRelearnt = 0;
  for (; framesUntilRelearnt < 40; ++framesUntilRelearnt) {
    tick += 20;
    if (Frame(tick) == 1u) break;
  }
  EXPECT_LT(framesUntilRelearnt, 32);
  PollEveryTick(tick + 1, tick + 20);
  tick += 20;
  EXPECT_EQ(Frame(tick), 1u) << "shortened: watched once more";
  PollEveryTick(tick + 1, tick + 20);
  tick += 20;
  EXPECT_EQ(Frame(tick), 20u);
}

TEST_F(LoopPaceTest, TickCountWrap_KeepsTheWaitShort) {
  const DWORD start = 0xFFFFFFF0u - 34;
  EXPECT_EQ(Learn(start, 34), 0xFFFFFFF0u + 34) << "across the wrap";
  EXPECT_EQ(Pass(0xFFFFFFF0u + 60), 8u);
}

}  // namespace
