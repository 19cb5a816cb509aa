#include "programs/vantorel-scores/http/PlayerName.h"

#include <cstdint>
#include <vector>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

struct CodePoint {
  std::uint32_t value;
  std::size_t offset;
  std::size_t length;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::vector<CodePoint>> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> points;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
      return std::nullopt;
    points.push_back({value, i, length});
    i += length;
  }
  return points;
}

bool IsSpace(std::uint32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool IsAllowed(std::uint32_t c) {
  if (c < 0x80) {
    // Printable ASCII, less the characters that only make sense as markup or escapes.
    return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '`' && c != '\\';
  }
  if (c < 0xA0) return false;  // C1 controls
  if (c == 0xAD || c == 0x061C || c == 0x180E)
    return false;                                // soft hyphen, Arabic letter mark, Mongolian vowel separator
  if (c >= 0x200B && c <= 0x200F) return false;  // zero-width characters and directional marks
  if (c >= 0x2028 && c <= 0x202E) return false;  // line separators and bidirectional embeddings/overrides
  if (c >= 0x2060 && c <= 0x206F) return false;  // invisible operators, bidirectional isolates
  if (c >= 0xD800 && c <= 0xF8FF) return false;  // private use
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;  // non-characters
  if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF)) return false;  // byte-order mark, specials
  if ((c & 0xFFFE) == 0xFFFE) return false;                       // non-characters in every plane
  if (c >= 0xE0000) return false;                                 // tags, variation selectors, private planes
  // Characters that draw nothing yet are not spaces: Hangul fillers, the
  // blank Braille pattern, the grapheme joiner, variation selectors, Khmer
  // inherent vowels, musical formatting.
  if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800 || c == 0x034F) return false;
  if (c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F)) return false;
  if (c == 0x1D159 || (c >= 0x1D173 && c <= 0x1D17A)) return false;
  return true;
}

// Marks that sit on the letter before them, in the blocks where they gather
// (Latin, Greek, Cyrillic, Hebrew, Arabic, Devanagari and its kin, Thai, and
// the combining blocks). A name made only of them, or a letter under a pile
// of them, shows nothing readable.
bool IsCombiningMark(std::uint32_t c) {
  static const std::uint32_t ranges[][2] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
      {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
      {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
      {0x093A, 0x093C}, {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983},
      {0x09BC, 0x09BC}, {0x09BE, 0x09CD}, {0x0A01, 0x0A03}, {0x0A3C, 0x0A51}, {0x0A81, 0x0A83},
      {0x0ABC, 0x0ABC}, {0x0ABE, 0x0ACD}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B57},
      {0x0BBE, 0x0BCD}, {0x0C00, 0x0C04}, {0x0C3E, 0x0C56}, {0x0CBC, 0x0CBC}, {0x0CBE, 0x0CD6},
      {0x0D00, 0x0D03}, {0x0D3B, 0x0D3C}, {0x0D3E, 0x0D4D}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
      {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0x302A, 0x302F},
      {0x3099, 0x309A}, {0xFE20, 0xFE2F},
  };
  for (const auto& range : ranges)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

}  // namespace

std::optional<std::string> CleanPlayerName(std::string_view raw) {
  if (raw.size() > maxNameBytes) return std::nullopt;
  auto points = DecodeUtf8(raw);
  if (!points) return std::nullopt;
  std::size_t first = 0, last = points->size();
  while (first < last && IsSpace((*points)[first].value)) ++first;
  while (last > first && IsSpace((*points)[last - 1].value)) --last;
  std::size_t count = last - first;
  if (count < minNameCodePoints || count > maxNameCodePoints) return std::nullopt;
  std::size_t marksOnLetter = 0;
  bool shows = false;
  for (std::size_t i = first; i < last; ++i) {
    std::uint32_t c = (*points)[i].value;
    if (IsSpace(c)) {
      marksOnLetter = 0;
      continue;
    }
    if (!IsAllowed(c)) return std::nullopt;
    if (IsCombiningMark(c)) {
      // A mark first, or on a space, has no letter to sit on.
      if (i == first || IsSpace((*points)[i - 1].value) || ++marksOnLetter > maxMarksPerLetter) return std::nullopt;
    } else {
      marksOnLetter = 0;
      shows = true;
    }
  }
  if (!shows) return std::nullopt;
  std::size_t begin = (*points)[first].offset;
  std::size_t end = (*points)[last - 1].offset + (*points)[last - 1].length;
  return std::string(raw.substr(begin, end - begin));
}

}  // namespace scores
