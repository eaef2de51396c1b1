/*
 * Counts events per key under one mutex, in a single window shared by every key. The first call a
 * minute or more after the window opened clears all counts and opens the next window at that
 * moment.
 */
#include "core/rate_limiter.hpp"

namespace kavun::services {

bool RateLimiter::take(const std::string& key, Clock::time_point now) {
  if (per_minute_ == 0) return true;
  const std::lock_guard lock(mutex_);
  if (now - window_start_ >= std::chrono::minutes(1)) {
    window_start_ = now;
    counts_.clear();
  }
  auto found = counts_.find(key);
  if (found == counts_.end()) {
    if (counts_.size() >= max_keys_) return false;
    found = counts_.emplace(key, 0).first;
  }
  if (found->second >= per_minute_) return false;
  ++found->second;
  return true;
}

}  // namespace kavun::services
