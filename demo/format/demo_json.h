// The JSON of a demo: its header and trailer are one object a line, of
// numbers, text, booleans and arrays of them, and so are the summaries of a
// replay. Written with nlohmann-json; read strictly, so a hostile line can
// only be refused: nothing deeper than a demo writes, no fractions or
// numbers beyond any a demo holds, no null, no key twice in an object, and
// text of printable ASCII only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo/format/demo_file.h"

namespace demo::json {

// Keeps the order members are written in, so a line is the same each time.
using Value = nlohmann::ordered_json;

// Parses one value filling all of `text`. On failure returns false with the
// offset of the first byte that does not fit.
bool Parse(std::string_view text, Value* value, std::size_t* errorAt);

// `text` with every byte that is not printable ASCII dropped: all a demo's
// text may hold, so what is written reads back the same.
std::string Printable(std::string_view text);

Value RoundsValue(const std::vector<Round>& rounds);
Value TableValue(const Table& table);

}  // namespace demo::json
