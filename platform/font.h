// The layer's one text font: a proportional bold bitmap font for printable
// ASCII, 16 pixels from the top of a line to the top of the next.
#pragma once

#include <cstdint>

namespace font {

constexpr int kLineHeight = 16;
constexpr int kFirstChar = 0x20;
constexpr int kGlyphCount = 0x7F - kFirstChar;

// One character cell: `advance` columns wide, kLineHeight rows; bit c of a
// row is the pixel in column c. Ink never reaches outside the cell.
struct Glyph {
  std::uint8_t advance;
  std::uint16_t rows[kLineHeight];
};

extern const Glyph kGlyphs[kGlyphCount];
// Shown for every character outside printable ASCII.
extern const Glyph kMissingGlyph;

inline const Glyph& GlyphFor(char c) {
  const int code = static_cast<unsigned char>(c);
  if (code < kFirstChar || code >= kFirstChar + kGlyphCount) return kMissingGlyph;
  return kGlyphs[code - kFirstChar];
}

}  // namespace font
