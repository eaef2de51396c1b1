#pragma once
// The search and trending answers used when no YouTube API key is configured: an optional
// file of trending items per language, and the tracks of published community channels that
// carry a YouTube id (most played first). Private playlists never enter the index. Both
// answer in the same forms as the YouTube backend.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "core/reply.hpp"
#include "storage/database.hpp"

namespace kavun::services::music {

// Trending items by language ("vi", "en"), in the trending item form.
using TrendingSeed = std::map<std::string, std::vector<Json>>;

// Reads {"vi": [item, …], "en": [item, …]}; items need a `youtube_id` and a `title`.
Result<TrendingSeed> load_trending_file(const std::string& path);

class OfflineIndex {
 public:
  OfflineIndex(std::shared_ptr<storage::Database> database, TrendingSeed seed);

  // A JSON array of search results whose title and artist hold every word of the query.
  Result<Json> search(const std::string& query, std::size_t limit) const;
  // {"items": [...], "total": N}: the language's seed items, then community tracks, those
  // written in the language first.
  Result<Json> trending(const std::string& language, std::size_t limit, std::size_t offset) const;

 private:
  Result<std::vector<Json>> community_items() const;

  std::shared_ptr<storage::Database> database_;
  TrendingSeed seed_;
};

// True for a YouTube video id: 6 to 20 characters of letters, digits, "-" and "_".
bool is_youtube_id(const std::string& id);

}  // namespace kavun::services::music
