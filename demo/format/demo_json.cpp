#include "demo/format/demo_json.h"

namespace demo::json {
namespace {

// Deeper nesting than the trailer's list of rounds is never written.
constexpr int deepest = 4;
// Beyond any value a demo writes; keeps every sum below overflow.
constexpr std::int64_t largestNumber = 999'999'999'999;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool Document(Value* value) {
    if (!ParseValue(value, 0)) return false;
    SkipBlanks();
    return at_ == text_.size();
  }
  std::size_t At() const { return at_; }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool ParseValue(Value* value, int depth) {
    if (depth > deepest) return false;
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return ParseObject(value, depth);
    if (c == '[') return ParseArray(value, depth);
    if (c == '"') {
      value->kind = Value::Kind::String;
      return ParseString(&value->text);
    }
    if (c == 't' || c == 'f') {
      value->kind = Value::Kind::Bool;
      value->flag = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    value->kind = Value::Kind::Number;
    return ParseNumber(&value->number);
  }

  bool ParseNumber(std::int64_t* number) {
    const bool negative = at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    const std::size_t first = at_;
    std::int64_t magnitude = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      magnitude = magnitude * 10 + (text_[at_] - '0');
      if (magnitude > largestNumber) return false;
      ++at_;
    }
    if (at_ == first || (text_[first] == '0' && at_ - first > 1)) return false;
    *number = negative ? -magnitude : magnitude;
    return true;
  }

  // Printable ASCII and the escapes for quote and backslash: all a demo writes.
  bool ParseString(std::string* out) {
    ++at_;
    out->clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c < 0x20 || c > 0x7e) return false;
      if (c == '\\') {
        if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\\')) return false;
        out->push_back(text_[at_++]);
        continue;
      }
      out->push_back(c);
    }
    return false;
  }

  bool ParseArray(Value* value, int depth) {
    value->kind = Value::Kind::Array;
    ++at_;
    if (Take(']')) return true;
    do {
      Value item;
      if (!ParseValue(&item, depth + 1)) return false;
      value->items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  bool ParseObject(Value* value, int depth) {
    value->kind = Value::Kind::Object;
    ++at_;
    if (Take('}')) return true;
    do {
      SkipBlanks();
      std::string name;
      if (at_ >= text_.size() || text_[at_] != '"' || !ParseString(&name)) return false;
      if (!Take(':')) return false;
      Value member;
      if (!ParseValue(&member, depth + 1)) return false;
      if (!value->members.emplace(std::move(name), std::move(member)).second) return false;
    } while (Take(','));
    return Take('}');
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const Value* Value::Member(std::string_view name) const {
  auto found = members.find(name);
  return found == members.end() ? nullptr : &found->second;
}

bool Parse(std::string_view text, Value* value, std::size_t* errorAt) {
  Parser parser(text);
  if (parser.Document(value)) return true;
  if (errorAt) *errorAt = parser.At();
  return false;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c < 0x20 || c > 0x7e) continue;  // never written; dropped rather than escaped
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace demo::json
