/*
 * Turns JSON text into a tree of JsonValue by recursive descent, and quotes strings for output.
 * ParseJson runs a Reader, whose methods share one position that only moves forward: Value chooses
 * by the first character, and Object and Array call it back for their contents, one level deeper.
 * A false from any of them ends the whole parse, so a half-filled value never reaches the caller.
 * Find, Integer and String then look up members of a parsed object.
 */
#include "programs/vantorel-scores/Json.h"

#include <cmath>
#include <cstdlib>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document() {
    JsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    SkipSpace();
    // Only white space may follow the top-level value, so {} x is refused.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool Literal(std::string_view word) {
    // Near the end substr comes back shorter than word and does not match. The position moves only
    // on a match.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    // Bounds the recursion, so deeply nested input cannot use up the stack. The top-level value is
    // at depth 0.
    if (depth > maxJsonDepth) return false;
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::String;
      return String(out.text);
    }
    if (c == 't' || c == 'f') {
      out.kind = JsonValue::Kind::Bool;
      out.boolean = c == 't';
      // For truex this still succeeds; the caller then fails on the x, where it expects a comma, a
      // closing bracket or the end.
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return Literal("null");
    return Number(out);
  }

  bool Object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Object;
    ++pos_;
    SkipSpace();
    // The empty object is handled apart because the loop demands a member each time round, which
    // is also why {"a":1,} fails.
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(key)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_++] != ':') return false;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      // A repeated key keeps its last value: {"a":1,"a":2} gives 2.
      out.members.insert_or_assign(std::move(key), std::move(member));
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      char c = text_[pos_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  bool Array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Array;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
    for (;;) {
      JsonValue item;
      // In [1,] this meets the closing bracket, which starts no value, and fails.
      if (!Value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      char c = text_[pos_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // U+20AC takes this branch and becomes the bytes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool Hex4(std::uint32_t& out) {
    // The position never passes the end of the text, so the subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= c - '0';
      else if (c >= 'a' && c <= 'f')
        out |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        out |= c - 'A' + 10;
      else
        return false;
    }
    return true;
  }

  // The caller has already seen the opening quote, which the first step skips. Decoded text is
  // appended to out.
  bool String(std::string& out) {
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      // Raw control characters must be escaped in JSON. Without the cast, UTF-8 bytes from 0x80 up
      // would be negative where char is signed, and be refused too.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            std::uint32_t low;
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  bool Number(JsonValue& out) {
    std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    std::size_t digits = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    // Value sends every character it does not know here, so stray ones are refused at this point.
    // A point or an exponent likewise needs a digit after it: 1. and 1e fail.
    if (pos_ == digits) return false;
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      std::size_t fraction = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == fraction) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      std::size_t exponent = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      if (pos_ == exponent) return false;
    }
    // Copied because strtod and strtoll need a terminating null, which a string_view does not
    // promise.
    std::string literal(text_.substr(start, pos_ - start));
    out.kind = JsonValue::Kind::Number;
    out.number = std::strtod(literal.c_str(), nullptr);
    // 1e999 overflows to infinity and is refused.
    if (!std::isfinite(out.number)) return false;
    // Whole numbers written as 5 or 5.0 both count; beyond 2^53 they are not exact.
    if (out.number == std::floor(out.number) && std::fabs(out.number) <= 9007199254740992.0) {
      out.isInteger = true;
      // strtoll would stop at a point or an exponent and read 5e2 as 5, so such literals are
      // converted from the double, giving 500.
      out.integer =
          integral ? std::strtoll(literal.c_str(), nullptr, 10) : static_cast<std::int64_t>(out.number);
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// The pointer leads into this object's own members, so it must not outlive them.
const JsonValue* JsonValue::Find(const std::string& key) const {
  if (kind != Kind::Object) return nullptr;
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> JsonValue::Integer(const std::string& key) const {
  const JsonValue* value = Find(key);
  // A missing key, another kind and a fraction such as 5.5 all give nothing, and the caller cannot
  // tell them apart.
  if (!value || value->kind != Kind::Number || !value->isInteger) return std::nullopt;
  return value->integer;
}

std::optional<std::string> JsonValue::String(const std::string& key) const {
  const JsonValue* value = Find(key);
  if (!value || value->kind != Kind::String) return std::nullopt;
  return value->text;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).Document(); }

std::string JsonQuote(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace scores
