// The bulk of a blit's row into 32-bit pixels, several pixels at a time.
//
// Each function converts the leading pixels of a row of n in whole blocks and
// returns how many it did; the caller's one-at-a-time loop does the rest. The
// results are exactly those of the one-at-a-time loops. Where the processor
// has no vector unit the layer knows, those that need one do nothing and
// return 0.
#pragma once

#include <cstdint>

#include "platform/gdi_objects_internal.h"

namespace gdi {

// 8 bits through the picture's palette; the keyed form leaves key pixels out.
int CopyRow8Wide(const std::uint8_t* s, const std::uint32_t* palette, Pixel32* d, int n);
int KeyedRow8Wide(const std::uint8_t* s, const std::uint32_t* palette, std::uint32_t key, Pixel32* d, int n);
// 5-5-5 pixels; the keyed form compares the low 15 bits with the key.
int CopyRow16Wide(const Pixel16* s, Pixel32* d, int n);
int KeyedRow16Wide(const Pixel16* s, std::uint32_t key, Pixel32* d, int n);
// 24-bit pixels (blue, green, red bytes).
int CopyRow24Wide(const std::uint8_t* s, Pixel32* d, int n);
int KeyedRow24Wide(const std::uint8_t* s, std::uint32_t key, Pixel32* d, int n);

}  // namespace gdi
