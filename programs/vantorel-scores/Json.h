#pragma once
// A small JSON reader and the escaping the server's answers need. The reader
// takes untrusted text (the replay tool's summary, a server's answer), so it
// bounds nesting and never throws.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool isInteger = false;
  std::int64_t integer = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue* Find(const std::string& key) const;
  // The member as a whole number, if it is one.
  std::optional<std::int64_t> Integer(const std::string& key) const;
  std::optional<std::string> String(const std::string& key) const;
};

// Nothing when the text is not exactly one JSON value (surrounding whitespace aside).
std::optional<JsonValue> ParseJson(std::string_view text);

// The string as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace scores
