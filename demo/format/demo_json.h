// The small JSON the demo's header and trailer are written in: one object a
// line, of numbers, strings, booleans and arrays of them. The reader takes
// nothing else and checks every value's range, so a hostile line can only
// be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace demo::json {

struct Value {
  enum class Kind { Number, String, Bool, Array, Object } kind = Kind::Number;
  std::int64_t number = 0;
  std::string text;
  bool flag = false;
  std::vector<Value> items;
  std::map<std::string, Value, std::less<>> members;

  const Value* Member(std::string_view name) const;
};

// Parses one value filling all of `text`. On failure returns false with the
// offset of the first byte that does not fit.
bool Parse(std::string_view text, Value* value, std::size_t* errorAt);

// Writing: the caller assembles the line; these quote and escape.
std::string Quote(std::string_view text);

}  // namespace demo::json
