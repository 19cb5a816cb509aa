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

constexpr int entryListed = 0;
constexpr int entryHeld = 1;
constexpr int entryHidden = 2;
std::string EntryStateName(int code);

// The columns every query for a run or a row reads, in ReadRun's and ReadEntry's order.
constexpr const char* runColumns =
    "id, name, status, submitted_ms, score, rounds, frames, game, finished_ms, reason, session, round_no, "
    "round_facts, earlier, (SELECT state FROM entries WHERE entries.run_id = runs.id), "
    // The listed row's place in the table, counted as the table orders it.
    "(SELECT 1 + (SELECT count(*) FROM entries o WHERE o.state = 0 AND NOT EXISTS "
    "(SELECT 1 FROM bans WHERE bans.name = o.name) AND (o.score > e.score OR (o.score = e.score AND "
    "(o.listed_ms < e.listed_ms OR (o.listed_ms = e.listed_ms AND o.id < e.id))))) "
    "FROM entries e WHERE e.run_id = runs.id AND e.state = 0 AND NOT EXISTS "
    "(SELECT 1 FROM bans WHERE bans.name = e.name))";
constexpr const char* entryColumns =
    "e.id, e.run_id, e.session, e.round_no, e.name, e.score, e.listed_ms, e.state, "
    "EXISTS (SELECT 1 FROM bans WHERE bans.name = e.name)";
// Listed rows best first, earliest first among equals.
constexpr const char* tableOrder = " ORDER BY e.score DESC, e.listed_ms, e.id";

}  // namespace scores
