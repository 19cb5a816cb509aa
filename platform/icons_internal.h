// Icons as LoadIconA leaves them, for the window side to hand to the host.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace icons {

struct Icon {
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top-down; empty for the stock cursor
  int width = 0;
  int height = 0;
};

// Null for a handle that LoadIconA or LoadCursorA did not give.
const Icon* FindIcon(HICON handle);

}  // namespace icons
