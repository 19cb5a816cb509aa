#include "programs/vantorel-scores/http/TableCache.h"

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/Render.h"

namespace scores {

namespace {
// The page's key; the JSON lists use their limit, 1 to maxTopLimit.
constexpr int pageKey = 0;
}  // namespace

template <typename Make>
std::string TableCache::Cached(int key, Make make) {
  auto now = std::chrono::steady_clock::now();
  std::uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.generation == generation_ &&
        now - it->second.made < tableCacheTime)
      return it->second.body;
    generation = generation_;
  }
  // Made outside the lock; two threads may make the same answer at once, which is harmless.
  std::string body = make();
  std::lock_guard lock(mutex_);
  if (generation == generation_) entries_[key] = Entry{body, now, generation};
  return body;
}

std::string TableCache::TopJson(int limit) {
  return Cached(limit, [&] { return scores::TopJson(store_.Top(limit)); });
}

std::string TableCache::Page() {
  return Cached(pageKey, [&] { return TablePage(store_.Top(tablePageRows), store_.EarlierRuns(earlierPageRows)); });
}

void TableCache::Invalidate() {
  std::lock_guard lock(mutex_);
  ++generation_;
}

}  // namespace scores
