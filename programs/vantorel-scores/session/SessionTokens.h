#pragma once
// Session tokens: "s1.ID.SEED.EXPIRES.MAC", where MAC is an HMAC-SHA256 of
// everything before it under a key only the servers hold. A token is checked
// here, before the database is asked anything, so a forged one costs a hash.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

struct IssuedSession {
  Session session;
  std::string token;
};

class SessionTokens {
 public:
  explicit SessionTokens(std::string key) : key_(std::move(key)) {}

  // A fresh session with a random id and seed, valid from nowMs for lifetimeMs.
  IssuedSession Issue(std::int64_t nowMs, std::int64_t lifetimeMs) const;
  // The session a token names (id, seed, expiry; issuedMs unknown), or
  // nothing when the token is malformed or its MAC is not this key's.
  std::optional<Session> Check(std::string_view token) const;

  // A new random key, as stored in the database.
  static std::string NewKey();

 private:
  std::string Mac(std::string_view signedPart) const;
  std::string key_;
};

}  // namespace scores
