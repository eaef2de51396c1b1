#pragma once
// Search and trending from the YouTube Data API (v3), for deployments with a key and internet
// access. Answers in the same forms as the offline index. The key is sent only to an https
// address or to this machine, and never written to the log.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.hpp"
#include "core/reply.hpp"

namespace kavun::services::music {

class YouTubeApi {
 public:
  static Result<std::shared_ptr<YouTubeApi>> create(const std::string& base, std::string key);

  Result<Json> search(const std::string& query, std::size_t limit);
  Result<Json> trending(const std::string& language, std::size_t limit, std::size_t offset);

 private:
  YouTubeApi(std::string origin, std::string prefix, std::string key);
  Result<Json> get(const std::string& path, const std::string& query);
  Result<std::map<std::string, std::int64_t>> durations(const Json& ids);

  std::string origin_;  // scheme://host[:port]
  std::string prefix_;  // path before the API's own paths, e.g. "/youtube/v3"
  std::string key_;
  std::mutex mutex_;
  // The most popular list per language, kept for ten minutes: paging asks for it often.
  std::map<std::string, std::pair<std::chrono::steady_clock::time_point, Json>> trending_;
};

// Seconds of an ISO 8601 duration such as "PT1H2M3S"; 0 when unreadable.
std::int64_t iso_duration_seconds(const std::string& text);

}  // namespace kavun::services::music
