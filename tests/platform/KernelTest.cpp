// The tick count and the 8-bit string helpers.
#include <gtest/gtest.h>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"

namespace {

// Checks GetTickCount against the host's virtual clock, and lstrcpyA and lstrlenA with ordinary,
// empty and null strings.
TEST(KernelTest, TickCount_FollowsTheVirtualClockAndWraps) {
  headless::Reset();
  EXPECT_EQ(GetTickCount(), DWORD{0});
  headless::AdvanceTime(33);
  EXPECT_EQ(GetTickCount(), DWORD{33});
  headless::SetTickCount(0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10.
  headless::AdvanceTime(0x20);
  EXPECT_EQ(GetTickCount(), DWORD{0x10});
}

TEST(KernelTest, Strings_CopyAndMeasureWithNullGuarded) {
  char buffer[32] = "xxxxxxxxxxxxxxxx";
  EXPECT_EQ(lstrcpyA(buffer, "Vantorel"), buffer);
  EXPECT_STREQ(buffer, "Vantorel");
  EXPECT_EQ(lstrlenA(buffer), 8);
  EXPECT_EQ(lstrlenA(""), 0);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  // A null source must leave the buffer as it was, which the last check confirms.
  EXPECT_EQ(lstrcpyA(buffer, nullptr), nullptr);
  EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
  EXPECT_STREQ(buffer, "Vantorel");
}

}  // namespace
