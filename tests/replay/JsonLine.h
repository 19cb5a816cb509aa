// The tool's lines of JSON, read with nlohmann-json: a malformed line gives
// nothing, so it cannot pass unseen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace replaytest {

// Keeps the members in the order written, so a test can compare it.
using Json = nlohmann::ordered_json;

inline std::optional<Json> ParseJson(const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

inline std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& member : object.items()) keys.push_back(member.key());
  return keys;
}

}  // namespace replaytest
