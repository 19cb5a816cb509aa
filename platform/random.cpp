// The 32-bit Windows C runtime's rand and srand, so that a seed gives the same
// game on every build.
#include <cstdint>

#include "platform/layer_internal.h"
#include "platform/win32.h"

namespace {
// The C runtime starts as if srand(1) had been called.
std::uint32_t state = 1;
std::uint32_t seeded = 1;
std::uint64_t draws = 0;
}  // namespace

namespace crt {

void srand(unsigned int seed) {
  state = seed;
  seeded = seed;
  draws = 0;
}

int rand() {
  state = state * 214013u + 2531011u;
  ++draws;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace crt

namespace layer {

std::uint64_t RandomDraws() { return draws; }

std::uint32_t RandomSeed() { return seeded; }

void ResetRandom() { crt::srand(1); }

}  // namespace layer
