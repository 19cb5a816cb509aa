#pragma once
// What the SQLite and PostgreSQL stores share: the status codes kept in the
// database and the rounds' text form.
#include <cstdint>
#include <string>
#include <vector>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

constexpr int statusQueued = 0;
constexpr int statusVerifying = 1;
constexpr int statusVerified = 2;
constexpr int statusRejected = 3;

RunStatus StatusFromCode(int code);
std::string JoinRounds(const std::vector<std::int64_t>& rounds);
std::vector<std::int64_t> SplitRounds(const std::string& text);

}  // namespace scores
