#pragma once
#include <string>
#include <string_view>

namespace scores {

// SHA-256 of the demo's bytes, in hex: the same demo sent twice is one run.
std::string DemoHash(std::string_view demo);

}  // namespace scores
