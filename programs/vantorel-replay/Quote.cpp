/*
 * Turns arbitrary bytes into one line of printable ASCII; the limit cuts the raw text before
 * escaping, so no escape is split and 40 bytes can grow to 160 characters.
 */
#include "programs/vantorel-replay/Quote.h"

namespace replay {

namespace {

std::string EscapedWhole(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Unsigned, because where char is signed a byte from 0x80 up would shift to a negative index
    // into digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      escaped += c;
    } else {
      constexpr char digits[] = "0123456789abcdef";
      escaped += "\\x";
      escaped += digits[byte >> 4];
      escaped += digits[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

std::string Escaped(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return EscapedWhole(text);
  return EscapedWhole(text.substr(0, limit)) + "...";
}

std::string Quoted(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return "'" + EscapedWhole(text) + "'";
  return "'" + EscapedWhole(text.substr(0, limit)) + "'...";
}

}  // namespace replay
