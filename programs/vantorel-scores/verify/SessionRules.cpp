/*
 * Takes a parsed verdict through a fixed sequence of rules, where the first one broken ends the
 * work. Game version, pacing verdict and round choice apply to every verified demo. The session
 * and clock rules follow only when facts.session is set, and they rely on the pacing test having
 * passed before spanMs is used.
 */
#include "programs/vantorel-scores/verify/SessionRules.h"

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/verify/Verdict.h"

namespace scores {

namespace {

// Tenths are cut, not rounded: 12390 ms gives "12.3 s".
std::string Seconds(std::int64_t ms) {
  std::string text = std::to_string(ms / 1000) + "." + std::to_string((ms < 0 ? -ms : ms) % 1000 / 100);
  return text + " s";
}

}  // namespace

Verdict ApplySessionRules(Verdict verdict, const RuleFacts& facts) {
  if (!verdict.verified) return verdict;
  if (verdict.game != facts.toolVersion)
    return Rejected("the demo was recorded with version " + verdict.game +
                    " of the game; this table verifies " + facts.toolVersion);
  if (verdict.pacingKnown && !verdict.pacingVerdict.empty()) return Rejected(verdict.pacingVerdict);

  std::int64_t finished = static_cast<std::int64_t>(verdict.rounds.size());
  std::int64_t round = facts.roundAsked > 0 ? facts.roundAsked : finished;
  if (round > finished)
    return Rejected("the demo has no finished round " + std::to_string(round) + " (it finished " +
                    std::to_string(finished) + ")");
  verdict.roundNo = round;
  // FromSummary refuses an empty list, so a verified verdict has a round 1; round 3 reads index 2.
  verdict.score = verdict.rounds[static_cast<std::size_t>(round - 1)];

  if (!facts.session) return verdict;
  const Session& session = *facts.session;
  if (session.issuedMs == 0) return Rejected("this table has no record of the demo's session");
  if (facts.replaySession != session.id)
    return Rejected("the replay did not find the demo's session in its header");
  // Practice gets by without pacing, but the clock rules below need a reported spanMs.
  if (!verdict.pacingKnown) return Rejected("the replay tool did not report the game's pacing");
  if (verdict.seed != session.seed)
    return Rejected("the game was not seeded with its session's seed (" + std::to_string(verdict.seed) +
                    " where the session gave " + std::to_string(session.seed) + ")");
  if (verdict.startTick != session.seed)
    return Rejected("the demo's start tick " + std::to_string(verdict.startTick) +
                    " is not its session's seed");
  const std::int64_t allowance = std::chrono::milliseconds(sessionClockAllowance).count();
  // The latest moment play can have begun: arrival at 100000 with a span of 60000 gives 40000.
  // Expiry is held against this, so a game may outlast its session.
  std::int64_t began = facts.arrivedMs - verdict.spanMs;
  if (began > session.expiresMs + allowance)
    return Rejected("the session had expired when play began (" + Seconds(began - session.expiresMs) +
                    " after its end)");
  std::int64_t available = facts.arrivedMs - session.issuedMs;
  if (verdict.spanMs > available + allowance)
    return Rejected("the demo's clock spans " + Seconds(verdict.spanMs) + ", longer than the " +
                    Seconds(available) + " between its session's start and its arrival");
  return verdict;
}

}  // namespace scores
