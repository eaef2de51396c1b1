#pragma once
// Counts events per key (a client address) in fixed one-minute windows and refuses those
// beyond the allowance. Memory stays bounded: the table starts empty each minute and holds
// at most max_keys keys; while it is full, events of keys not in it are refused, so a flood
// from many addresses costs a bounded table, not the service's memory.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kavun::services {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // per_minute 0 takes every event.
  explicit RateLimiter(std::size_t per_minute, std::size_t max_keys = 100000)
      : per_minute_(per_minute), max_keys_(max_keys) {}

  // True when the key may have one more event now (and counts it).
  bool take(const std::string& key, Clock::time_point now = Clock::now());

 private:
  std::size_t per_minute_;
  std::size_t max_keys_;
  std::mutex mutex_;
  Clock::time_point window_start_{};
  std::unordered_map<std::string, std::size_t> counts_;
};

}  // namespace kavun::services
