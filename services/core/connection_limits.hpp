#pragma once
// Counts the open connections, in all and per client address key, and refuses one more past
// either limit. Owns the counts; every taken place is given back exactly once (Place's
// destructor), so a count never drifts. Shared by the accepting and the closing threads.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kavun::services {

class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits> {
 public:
  ConnectionLimits(std::size_t in_all, std::size_t per_address)
      : in_all_(in_all), per_address_(per_address) {}

  // A connection's place; gives it back when destroyed.
  class Place {
   public:
    Place(std::shared_ptr<ConnectionLimits> owner, std::string key)
        : owner_(std::move(owner)), key_(std::move(key)) {}
    Place(Place&&) = default;
    Place& operator=(Place&&) = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
      if (owner_) owner_->give_back(key_);
    }

   private:
    std::shared_ptr<ConnectionLimits> owner_;
    std::string key_;
  };

  // A place for one more connection from `key`, or nothing when a limit is reached.
  std::optional<Place> take(const std::string& key);
  std::size_t open() const;

 private:
  void give_back(const std::string& key);

  std::size_t in_all_;
  std::size_t per_address_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> per_key_;
};

}  // namespace kavun::services
