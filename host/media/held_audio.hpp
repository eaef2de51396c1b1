#pragma once
// Audio the page hands to the host so its media elements can load it over loopback HTTP
// instead of as a "blob:" URL. The web view plays blob sources through a media pipeline that
// can lock the page for good when a read at the blob's end fails; sources served over HTTP go
// through the older pipeline, and this server answers such a read itself.
//
// Kept in memory under a byte limit: the page releases what its elements no longer hold, and
// past the limit the oldest entries go first (a page that restarted releases nothing).
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavun::media {

struct HeldEntry {
  std::shared_ptr<const std::string> bytes;
  std::string content_type;
};

class HeldAudio {
 public:
  explicit HeldAudio(uint64_t limit_bytes) : limit_bytes_(limit_bytes) {}

  // Keys are what the page chose: 1 to 64 lowercase letters and digits.
  static bool valid_key(std::string_view key);

  // Keeps (or replaces) an entry; false when it alone is larger than the limit.
  bool put(const std::string& key, HeldEntry entry);
  [[nodiscard]] std::optional<HeldEntry> get(const std::string& key) const;
  void drop(const std::string& key);
  [[nodiscard]] uint64_t total_bytes() const;

 private:
  void drop_locked(const std::string& key);

  uint64_t limit_bytes_;
  mutable std::mutex mutex_;
  std::list<std::string> oldest_first_;
  struct Slot {
    HeldEntry entry;
    std::list<std::string>::iterator position;
  };
  std::unordered_map<std::string, Slot> entries_;
  uint64_t total_bytes_ = 0;
};

// The Content-Type served for held audio: the page's own when it names audio or video, else
// "application/octet-stream" (the route never serves a page-chosen type of another kind).
std::string held_content_type(const std::optional<std::string>& given);

}  // namespace kavun::media
