#pragma once
// The answers' bodies: runs as JSON, and the table as an HTML page.
#include <string>
#include <string_view>
#include <vector>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

std::string IsoTime(std::int64_t ms);
std::string HtmlEscape(std::string_view text);
std::string RunJson(const Run& run);
std::string TopJson(const std::vector<Entry>& entries);
// Below the table, the best runs stored before sessions, when there are any.
std::string TablePage(const std::vector<Entry>& entries, const std::vector<Run>& earlier = {});
// The round's watch link: the page replays the run and skips to the round's start.
std::string WatchLink(std::int64_t runId, std::int64_t roundNo);
// A run for people: each finished round with its plausibility figures and watch link.
std::string RunPage(const Run& run);
// The Content-Security-Policy the table page is sent with.
std::string TablePagePolicy();

}  // namespace scores
