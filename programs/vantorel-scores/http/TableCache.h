#pragma once
// The table is read far more often than it changes: its answers are kept for a
// moment and dropped at once when this process records a verdict. Servers that
// share a database see each other's verdicts within tableCacheTime.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "programs/vantorel-scores/store/Store.h"

namespace scores {

class TableCache {
 public:
  explicit TableCache(Store& store) : store_(store) {}

  std::string TopJson(int limit);
  std::string Page();
  void Invalidate();

 private:
  struct Entry {
    std::string body;
    std::chrono::steady_clock::time_point made;
    std::uint64_t generation = 0;
  };

  template <typename Make>
  std::string Cached(int key, Make make);

  Store& store_;
  std::mutex mutex_;
  std::uint64_t generation_ = 1;
  std::map<int, Entry> entries_;
};

}  // namespace scores
