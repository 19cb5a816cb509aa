#include "programs/vantorel-scores/http/RateLimiter.h"

#include <algorithm>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

RateLimiter::RateLimiter(int perMinute) : perMinute_(std::max(1, perMinute)) {}

bool RateLimiter::Allow(const std::string& address, double cost, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxTrackedAddresses) {
      buckets_.erase(ages_.front());
      ages_.pop_front();
    }
    ages_.push_back(address);
    it = buckets_.emplace(address, Bucket{perMinute_, now, std::prev(ages_.end())}).first;
  } else {
    ages_.splice(ages_.end(), ages_, it->second.age);
  }
  Bucket& bucket = it->second;
  double minutes = std::chrono::duration<double>(now - bucket.updated).count() / 60.0;
  bucket.tokens = std::min(perMinute_, bucket.tokens + std::max(0.0, minutes) * perMinute_);
  bucket.updated = now;
  // A cost above the whole allowance is taken from a full bucket, so it is
  // possible at all, once a minute.
  cost = std::min(cost, perMinute_);
  if (bucket.tokens < cost) return false;
  bucket.tokens -= cost;
  return true;
}

}  // namespace scores
