#pragma once
// The site and the API. Each handler parses, calls one function and answers.
#include <cstdint>
#include <memory>
#include <string>

#include "programs/vantorel-scores/http/Message.h"
#include "programs/vantorel-scores/http/RateLimiter.h"
#include "programs/vantorel-scores/store/Store.h"

namespace scores {

class Pool;
class ServerClock;
class SessionTokens;
class StaticFiles;
class TableCache;

struct SiteOptions {
  int submissionsPerMinute = 30;
  std::int64_t cpuSecondsPerMinute = 180;
  std::int64_t queueBound = 0;
  // The web game's folder, served under /play/; empty when there is none.
  std::string siteDir;
  const SessionTokens* tokens = nullptr;
  const ServerClock* clock = nullptr;
};

class Site {
 public:
  Site(Store& store, TableCache& table, Pool& pool, const SiteOptions& options);
  ~Site();

  Response Handle(const Request& request);

 private:
  Response Submit(const Request& request);
  Response NewSession(const Request& request);

  Store& store_;
  TableCache& table_;
  Pool& pool_;
  SiteOptions options_;
  RateLimiter submissions_;
  RateLimiter sessions_;
  RateLimiter allSessions_;
  // Verification time: each demo costs the CPU seconds its length allows.
  RateLimiter cpuSeconds_;
  std::unique_ptr<StaticFiles> files_;
};

}  // namespace scores
