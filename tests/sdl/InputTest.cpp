// The SDL host's clock and its answers before any window exists.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hosts/host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Milliseconds(Clock::duration span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// Each tick read is bracketed by two readings of the monotonic clock, so
// the comparison holds however long the machine keeps the test waiting.
TEST(TickCount, CountsMillisecondsOfTheMonotonicClock) {
  auto before0 = Clock::now();
  DWORD tick0 = host::TickCount();
  auto after0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  auto before1 = Clock::now();
  DWORD tick1 = host::TickCount();
  auto after1 = Clock::now();

  const DWORD elapsed = tick1 - tick0;  // unsigned: right across the wrap too
  EXPECT_GE(static_cast<std::int64_t>(elapsed), Milliseconds(before1 - after0) - 1);
  EXPECT_LE(static_cast<std::int64_t>(elapsed), Milliseconds(after1 - before0) + 1);
}

TEST(NoWindow, NoKeyIsDownAndNoEventArrives) {
  for (int virtualKey = 0; virtualKey < 256; ++virtualKey)
    EXPECT_FALSE(host::KeyDown(virtualKey)) << virtualKey;
  host::Event event;
  EXPECT_FALSE(host::PollEvent(&event));
  EXPECT_FALSE(host::PollEvent(nullptr));
  host::Present(nullptr, 0, 0);  // nothing to show it on: ignored
  host::CloseWindow();
}

}  // namespace
