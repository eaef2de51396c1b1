/*
 * Keeps audio bodies from the page in memory under a byte limit and evicts them in the order they
 * were put. Each key maps to a slot holding its entry and an iterator into a list ordered oldest
 * first. Eviction therefore reads the list front, and a removal erases from both containers
 * without searching. total_bytes_ is the sum of the held body sizes. Every public method takes the
 * mutex, and drop_locked assumes the caller already holds it.
 */
#include "media/held_audio.hpp"

#include <algorithm>
#include <cctype>

namespace kavun::media {

bool HeldAudio::valid_key(std::string_view key) {
  return !key.empty() && key.size() <= 64 && std::ranges::all_of(key, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// A replace counts as a new put: the old entry under the key is dropped first, so it moves to the
// newest position. Example: with a limit of 100 and a(40), b(50) held, put c(30) sees 120 > 100,
// drops a and ends at 80.
bool HeldAudio::put(const std::string& key, HeldEntry entry) {
  const uint64_t size = entry.bytes ? entry.bytes->size() : 0;
  // Checked before locking, so an entry too large on its own is refused without evicting anything;
  // a null body counts as 0 bytes.
  if (size > limit_bytes_) return false;
  const std::scoped_lock lock(mutex_);
  drop_locked(key);
  while (total_bytes_ + size > limit_bytes_ && !oldest_first_.empty()) {
    drop_locked(oldest_first_.front());
  }
  oldest_first_.push_back(key);
  entries_.emplace(key, Slot{std::move(entry), std::prev(oldest_first_.end())});
  total_bytes_ += size;
  return true;
}

std::optional<HeldEntry> HeldAudio::get(const std::string& key) const {
  const std::scoped_lock lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  // The copy shares the body through its shared_ptr, so a caller keeps the bytes alive even if the
  // entry is dropped afterwards.
  return found->second.entry;
}

void HeldAudio::drop(const std::string& key) {
  const std::scoped_lock lock(mutex_);
  drop_locked(key);
}

uint64_t HeldAudio::total_bytes() const {
  const std::scoped_lock lock(mutex_);
  return total_bytes_;
}

void HeldAudio::drop_locked(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return;
  total_bytes_ -= found->second.entry.bytes ? found->second.entry.bytes->size() : 0;
  oldest_first_.erase(found->second.position);
  entries_.erase(found);
}

std::string held_content_type(const std::optional<std::string>& given) {
  static constexpr std::string_view kTypeMarks = "/-.+;=\" ,";
  const auto plain = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           kTypeMarks.find(c) != std::string_view::npos;
  };
  // Example: "audio/ogg; codecs=opus" passes the character check and is returned; "text/html"
  // passes too but is not audio or video, so it becomes octet-stream.
  if (!given || given->size() > 100 || !std::ranges::all_of(*given, plain)) {
    return "application/octet-stream";
  }
  const bool media = given->starts_with("audio/") || given->starts_with("video/");
  return media ? *given : "application/octet-stream";
}

}  // namespace kavun::media
