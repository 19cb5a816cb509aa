// Rectangles and points compare and print in test expectations.
#pragma once

#include <ostream>

#include "platform/win32.h"

// Compares edges, not areas: two empty rectangles at different places are unequal.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Declared in the global namespace beside RECT, where argument-dependent lookup from inside the
// test library finds it.
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const POINT& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
