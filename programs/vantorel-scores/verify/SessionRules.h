#pragma once
// What a verified replay must show before its round may be listed, and which
// round it puts forward. Each refusal says which rule failed.
#include <cstdint>
#include <optional>
#include <string>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

struct RuleFacts {
  // The version of the game the replay tool plays.
  std::string toolVersion;
  // The round the submission named; 0 for the last finished one.
  std::int64_t roundAsked = 0;
  // By the server's clock.
  std::int64_t arrivedMs = 0;
  // The session the submission's token named, as stored; nothing for practice.
  std::optional<Session> session;
  // The session id the replay's own reading of the header's token gives
  // (empty for none, "?" for a token this server did not sign).
  std::string replaySession;
};

// The verdict with its round chosen, or rejected with the rule's reason.
Verdict ApplySessionRules(Verdict verdict, const RuleFacts& facts);

}  // namespace scores
