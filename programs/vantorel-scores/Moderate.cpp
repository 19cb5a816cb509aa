/*
 * Runs one moderation command on the table's database: it opens and migrates the store, then
 * either prints a list of rows or passes the action, target and reason to the store and prints its
 * message. An exception on the way ends as a line on stderr and exit code 2.
 */
#include "programs/vantorel-scores/Moderate.h"

#include <cstdio>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/PlayerName.h"
#include "programs/vantorel-scores/http/Render.h"
#include "programs/vantorel-scores/store/Store.h"

namespace scores {

int Moderate(const ModerateOptions& options) {
  try {
    auto store = OpenStore(options.database);
    store->Migrate();
    if (options.action == "list") {
      // The widths here and in the row format below must change together, or the columns no longer
      // line up under their headings.
      std::printf("%-6s %-7s %10s %5s %-16s %-8s %-20s %s\n", "row", "state", "score", "round", "name", "run",
                  "listed", "session");
      for (const Entry& entry : store->Entries(moderationListRows)) {
        std::printf("%-6lld %-7s %10lld %5lld %-16s %-8lld %-20s %s%s\n", static_cast<long long>(entry.id),
                    entry.state.c_str(), static_cast<long long>(entry.score),
                    static_cast<long long>(entry.roundNo), entry.name.c_str(),
                    static_cast<long long>(entry.runId), IsoTime(entry.listedMs).c_str(),
                    entry.session.c_str(), entry.banned ? "  (name banned)" : "");
      }
      return 0;
    }
    std::string target = options.target;
    // Only these two take a name; for the other actions the target is a row id and goes to the
    // store as typed.
    if (options.action == "ban" || options.action == "unban") {
      // The name as the table stores it.
      auto cleaned = CleanPlayerName(target);
      if (!cleaned) {
        std::fprintf(stderr, "vantorel-scores: '%s' is no name the table could hold\n", target.c_str());
        return 2;
      }
      target = *cleaned;
    }
    ModerationResult result = store->Moderate(options.action, target, options.reason);
    std::printf("%s\n", result.message.c_str());
    return result.done ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vantorel-scores: %s\n", error.what());
    return 2;
  }
}

}  // namespace scores
