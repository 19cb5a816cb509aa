#pragma once
// The site and the API. Each handler parses, calls one function and answers.
#include <cstdint>
#include <string>

#include "programs/vantorel-scores/http/RateLimiter.h"
#include "programs/vantorel-scores/store/Store.h"

namespace httplib {
class Server;
}

namespace scores {

class Pool;
class TableCache;

struct SiteOptions {
  int submissionsPerMinute = 30;
  std::int64_t queueBound = 0;
  // The web game's folder, served under /play/; empty when there is none.
  std::string siteDir;
};

void AddRoutes(httplib::Server& server, Store& store, TableCache& table, Pool& pool, RateLimiter& rate,
               const SiteOptions& options);

}  // namespace scores
