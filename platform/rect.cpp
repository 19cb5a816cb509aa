// Rectangle helpers. Coordinates wrap at 32 bits as they do on Windows, rather
// than overflowing.

#include <cstdint>

#include "platform/win32.h"

namespace {

LONG Add(LONG a, int b) {
  return static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
LONG Subtract(LONG a, int b) {
  return static_cast<LONG>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI CopyRect(LPRECT destination, const RECT* source) {
  if (!destination || !source) return FALSE;
  *destination = *source;
  return TRUE;
}

// Negative amounts shrink the rectangle on both sides.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left = Subtract(rect->left, dx);
  rect->top = Subtract(rect->top, dy);
  rect->right = Add(rect->right, dx);
  rect->bottom = Add(rect->bottom, dy);
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left = Add(rect->left, dx);
  rect->top = Add(rect->top, dy);
  rect->right = Add(rect->right, dx);
  rect->bottom = Add(rect->bottom, dy);
  return TRUE;
}
