/*
 * Counts open connections under one mutex, in all and per key. A Place is handed out only after
 * both counts are raised, and it lowers them when it is destroyed.
 */
#include "core/connection_limits.hpp"

namespace kavun::services {

std::optional<ConnectionLimits::Place> ConnectionLimits::take(const std::string& key) {
  {
    const std::lock_guard lock(mutex_);
    if (open_ >= in_all_) return std::nullopt;
    auto& count = per_key_[key];
    if (count >= per_address_) {
      // operator[] has just inserted a zero count. Erasing it means a refused key, when
      // per_address_ is 0, leaves no entry.
      if (count == 0) per_key_.erase(key);
      return std::nullopt;
    }
    ++count;
    ++open_;
  }
  // shared_from_this requires that this object is owned by a shared_ptr. Each Place holds that
  // pointer, so the limits outlive all their places.
  return Place(shared_from_this(), key);
}

std::size_t ConnectionLimits::open() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

void ConnectionLimits::give_back(const std::string& key) {
  const std::lock_guard lock(mutex_);
  --open_;
  const auto found = per_key_.find(key);
  if (found != per_key_.end() && --found->second == 0) per_key_.erase(found);
}

}  // namespace kavun::services
