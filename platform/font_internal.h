// The layer's one text font: a proportional bold bitmap font for printable
// ASCII, 16 pixels from the top of a line to the top of the next.
#pragma once

#include <cstdint>

namespace font {

constexpr int lineHeight = 16;
constexpr int firstChar = 0x20;
constexpr int glyphCount = 0x7F - firstChar;

// One character cell: `advance` columns wide, lineHeight rows; bit c of a
// row is the pixel in column c. Ink never reaches outside the cell.
struct Glyph {
  std::uint8_t advance;
  std::uint16_t rows[lineHeight];
};

extern const Glyph glyphs[glyphCount];
// Shown for every character outside printable ASCII.
extern const Glyph missingGlyph;

inline const Glyph& GlyphFor(char c) {
  const int code = static_cast<unsigned char>(c);
  if (code < firstChar || code >= firstChar + glyphCount) return missingGlyph;
  return glyphs[code - firstChar];
}

}  // namespace font
