#pragma once
// An allowance per address: a bucket of `perMinute` tokens for each address,
// refilled evenly over a minute. Submissions cost one token each; verification
// time costs its CPU seconds.
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace scores {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateLimiter(int perMinute);
  // True when the address has `cost` tokens now; takes them if so.
  bool Allow(const std::string& address, double cost = 1.0, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
    std::list<std::string>::iterator age;
  };

  double perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  // Addresses, least recently seen first, so the map's size stays bounded.
  std::list<std::string> ages_;
};

}  // namespace scores
