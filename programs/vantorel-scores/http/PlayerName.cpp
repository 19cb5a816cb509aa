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
  return true;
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
  for (std::size_t i = first; i < last; ++i)
    if (!IsSpace((*points)[i].value) && !IsAllowed((*points)[i].value)) return std::nullopt;
  std::size_t begin = (*points)[first].offset;
  std::size_t end = (*points)[last - 1].offset + (*points)[last - 1].length;
  return std::string(raw.substr(begin, end - begin));
}

}  // namespace scores
