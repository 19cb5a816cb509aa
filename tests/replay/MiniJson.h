// A small strict JSON reader for the dump's lines: objects, arrays, integers,
// strings without escapes, true, false and null. Anything else, or anything
// after the value, fails the parse, so a malformed line cannot pass unseen.
#pragma once

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace minijson {

// One struct serves all the kinds: kind tells which field holds the value, and the others keep
// their defaults. A default Value is therefore already a JSON null.
struct Value {
  enum class Kind { Null, Flag, Number, Text, Array, Object } kind = Kind::Null;
  bool flag = false;
  long long number = 0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;  // in the order written

  // Searches from the front, so the first of two members with the same name is the one found. A
  // value that is not an object has no members and throws for any key.
  const Value& operator[](const std::string& key) const {
    for (const auto& [name, value] : members) {
      if (name == key) return value;
    }
    throw std::out_of_range("no member " + key);
  }
  const Value& operator[](std::size_t index) const { return items.at(index); }
  // A number, text, flag or null gives 0, because its members are empty.
  std::size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& member : members) keys.push_back(member.first);
    return keys;
  }
};

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Turns the exception from Fail, thrown at whatever depth, into an empty result. The whole text
  // must be used up: "1 " fails for its trailing space, as no whitespace is skipped anywhere.
  std::optional<Value> Document() {
    try {
      Value value = Read();
      if (at_ != text_.size()) return std::nullopt;
      return value;
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  }

 private:
  [[noreturn]] void Fail() { throw std::runtime_error("bad JSON"); }
  // Gives a NUL at the end, so callers can test the next character without checking the bounds
  // first.
  char Peek() { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Expect(char c) {
    if (Peek() != c) Fail();
    ++at_;
  }
  // Moves on only when the whole word matches; otherwise the position stays put and the next kind
  // can be tried.
  bool Take(const char* word) {
    const std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  std::string Text() {
    Expect('"');
    std::string out;
    while (Peek() != '"') {
      if (Peek() == '\0' || Peek() == '\\') Fail();
      out += text_[at_++];
    }
    ++at_;
    return out;
  }

  // Chooses the kind by the first character and calls itself for nested values, leaving at_ just
  // past the value read.
  Value Read() {
    Value value;
    const char c = Peek();
    if (c == '{') {
      value.kind = Value::Kind::Object;
      ++at_;
      // The empty object is handled before the loop, which wants a member first. That is also why
      // a comma before the closing brace fails.
      if (Peek() == '}') return ++at_, value;
      for (;;) {
        std::string key = Text();
        Expect(':');
        value.members.emplace_back(key, Read());
        if (Peek() == '}') return ++at_, value;
        Expect(',');
      }
    }
    if (c == '[') {
      value.kind = Value::Kind::Array;
      ++at_;
      if (Peek() == ']') return ++at_, value;
      for (;;) {
        value.items.push_back(Read());
        if (Peek() == ']') return ++at_, value;
        Expect(',');
      }
    }
    if (c == '"') {
      value.kind = Value::Kind::Text;
      value.text = Text();
      return value;
    }
    if (Take("true")) {
      value.kind = Value::Kind::Flag;
      value.flag = true;
      return value;
    }
    if (Take("false")) {
      value.kind = Value::Kind::Flag;
      return value;
    }
    if (Take("null")) return value;
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      const std::size_t start = at_;
      if (c == '-') ++at_;
      // Refuses a lone minus. For "1.5" the digits end at the point, and the caller then fails on
      // it.
      if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail();
      while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
      value.kind = Value::Kind::Number;
      value.number = std::stoll(text_.substr(start, at_ - start));
      return value;
    }
    Fail();
  }

  // Held by reference, so the text must outlive the Reader; Parse does both within one expression.
  const std::string& text_;
  std::size_t at_ = 0;
};

inline std::optional<Value> Parse(const std::string& text) { return Reader(text).Document(); }

}  // namespace minijson
