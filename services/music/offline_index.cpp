/*
 * Builds the offline search and trending answers from two pools: seed items read once from a file
 * by language, and community tracks read from the database on every call. community_items runs one
 * read transaction, turns each stored track into an item in the trending form and drops repeated
 * video ids. Search and trending both call it afresh, so new tracks and play counts show on the
 * next request. Search reshapes its matches into the search result form, while trending pages
 * through the merged list.
 */
#include "music/offline_index.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "common/ascii_text.hpp"
#include "core/bounded_json.hpp"

namespace kavun::services::music {
namespace {

// Lower-cases with ascii_lower and splits on runs of whitespace, so "  Hello   World " gives
// "hello" and "world".
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream stream(ascii_lower(text));
  std::string word;
  while (stream >> word) list.push_back(word);
  return list;
}

// A member that is missing or not a string reads as empty, so callers test emptiness rather than
// presence.
std::string text_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A missing or non-numeric member reads as 0.
double number_member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Vietnamese titles carry letters outside ASCII; English ones rarely do.
bool written_in(const Json& item, const std::string& language) {
  // Title and channel are judged together: a single byte at or above 0x80 makes the item
  // non-ASCII, and any language other than "vi" takes the ASCII items.
  const auto text = text_member(item, "title") + text_member(item, "channel");
  const bool non_ascii = std::any_of(text.begin(), text.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return language == "vi" ? non_ascii : !non_ascii;
}

// Builds the standard thumbnail address from the video id, for items that carry no thumbnail of
// their own.
std::string thumbnail_for(const std::string& id) {
  return "https://i.ytimg.com/vi/" + id + "/hqdefault.jpg";
}

// A stored community track → trending item, when it names a YouTube video.
std::optional<Json> community_item(const std::string& track_text, std::int64_t plays) {
  // A row that fails bounded parsing or is not an object yields nothing rather than an error, so
  // one bad row does not spoil the list.
  const auto parsed = parse_bounded_json<Json>(track_text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& track = *parsed;
  std::string id = text_member(track, "youtubeId");
  const auto audio = text_member(track, "audioUrl");
  // Without a youtubeId, an audioUrl of the form "yt:<id>" supplies the id; "yt:abc123XYZ" gives
  // "abc123XYZ".
  if (id.empty() && audio.rfind("yt:", 0) == 0) id = audio.substr(3);
  // Tracks whose id is empty or malformed are dropped here.
  if (!is_youtube_id(id)) return std::nullopt;
  Json item = Json::object();
  item["youtube_id"] = id;
  item["title"] = text_member(track, "title");
  item["channel"] = text_member(track, "artist");
  item["source_tag"] = "community";
  item["view_count"] = plays;
  item["youtube_url"] = "https://www.youtube.com/watch?v=" + id;
  // The stored duration is truncated toward zero, so 215.9 seconds becomes 215.
  item["duration_sec"] = static_cast<std::int64_t>(number_member(track, "durationSec"));
  const auto thumbnail = text_member(track, "thumbnailUrl");
  item["thumbnail"] = thumbnail.empty() ? thumbnail_for(id) : thumbnail;
  return item;
}

Json search_result(const Json& item) {
  Json result = Json::object();
  // The id is copied as stored; both the seed loader and community_item have already checked it
  // with is_youtube_id.
  result["youtube_id"] = item["youtube_id"];
  result["title"] = text_member(item, "title");
  result["artist"] = text_member(item, "channel");
  result["duration_sec"] = static_cast<std::int64_t>(number_member(item, "duration_sec"));
  const auto thumbnail = text_member(item, "thumbnail");
  result["thumbnail"] = thumbnail.empty() ? thumbnail_for(item["youtube_id"]) : thumbnail;
  return result;
}

}  // namespace

bool is_youtube_id(const std::string& id) {
  if (id.size() < 6 || id.size() > 20) return false;
  return std::all_of(id.begin(), id.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '_'; });
}

Result<TrendingSeed> load_trending_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return fail("cannot read " + path);
  // With exceptions off, malformed JSON parses to a discarded value that is not an object, so bad
  // syntax and a wrong top level end in the same failure.
  const auto document = Json::parse(in, nullptr, false);
  if (!document.is_object()) return fail(path + " is not a JSON object");
  TrendingSeed seed;
  for (const auto& [language, items] : document.items()) {
    // The load is all or nothing: one non-list language or one bad item fails the whole file.
    if (!items.is_array()) return fail(path + ": \"" + language + "\" must be a list");
    for (const auto& item : items) {
      if (!item.is_object() || !is_youtube_id(text_member(item, "youtube_id")) ||
          text_member(item, "title").empty()) {
        return fail(path + ": every item needs a youtube_id and a title");
      }
      Json copy = item;
      // Items keep every member they carry; only a missing youtube_url is filled in from the id.
      if (!copy.contains("youtube_url")) {
        copy["youtube_url"] = "https://www.youtube.com/watch?v=" + text_member(item, "youtube_id");
      }
      seed[language].push_back(std::move(copy));
    }
  }
  return seed;
}

OfflineIndex::OfflineIndex(std::shared_ptr<storage::Database> database, TrendingSeed seed)
    : database_(std::move(database)), seed_(std::move(seed)) {}

Result<std::vector<Json>> OfflineIndex::community_items() const {
  std::vector<Json> items;
  auto done = database_->transact(
      storage::Access::read,
      [&](storage::SqlSession& session) -> Result<storage::Outcome, storage::SqlError> {
        // Reads up to 2000 tracks of published channels, ordered by plays, then newer channel,
        // then playlist position. Tracks never played count as 0 through the left join.
        auto rows = session.query(
            "SELECT t.track_json, COALESCE(p.plays, 0) FROM playlist_tracks t"
            " JOIN channels c ON c.id = t.playlist_id"
            " LEFT JOIN track_plays p ON p.track_id = t.track_id"
            " ORDER BY COALESCE(p.plays, 0) DESC, c.published_at DESC, t.position ASC"
            " LIMIT 2000");
        if (!rows) return fail(rows.error());
        // Each run of the callback starts from an empty list, so the result holds only the rows of
        // the run that returned.
        items.clear();
        std::set<std::string> seen;
        for (const auto& row : *rows) {
          // A NULL track_json is skipped.
          if (!row.at(0)) continue;
          auto item = community_item(*row.at(0), storage::as_integer(row.at(1)));
          // Only the first item per video id is kept, which in the query's order is its most
          // played row.
          if (item && seen.insert((*item)["youtube_id"].get<std::string>()).second) {
            items.push_back(std::move(*item));
          }
        }
        return storage::Outcome::commit;
      });
  if (!done) return fail(done.error());
  return items;
}

Result<Json> OfflineIndex::search(const std::string& query, std::size_t limit) const {
  auto community = community_items();
  if (!community) return fail(community.error());
  // Seed items of every language go first, in map key order ("en" before "vi"), then community
  // items, so seed items win both the limit and the dedup by id.
  std::vector<const Json*> pool;
  for (const auto& [_, items] : seed_) {
    for (const auto& item : items) pool.push_back(&item);
  }
  for (const auto& item : *community) pool.push_back(&item);
  const auto wanted = words(query);
  Json results = Json::array();
  std::set<std::string> seen;
  for (const auto* item : pool) {
    // Stops once limit results are kept; a limit of 0 gives an empty array.
    if (results.size() >= limit) break;
    const auto haystack =
        ascii_lower(text_member(*item, "title") + " " + text_member(*item, "channel"));
    // Each query word must appear as a substring of the lower-cased title and channel, so "rock"
    // also matches "Rocky"; an empty word list matches everything.
    const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
      return haystack.find(word) != std::string::npos;
    });
    // Duplicates are dropped after matching, keeping the first, so a seeded video that is also in
    // the community list is shown once.
    if (all && seen.insert(text_member(*item, "youtube_id")).second) {
      results.push_back(search_result(*item));
    }
  }
  return results;
}

Result<Json> OfflineIndex::trending(const std::string& language, std::size_t limit,
                                    std::size_t offset) const {
  auto community = community_items();
  if (!community) return fail(community.error());
  std::vector<Json> ordered;
  // A language with no seed list starts from an empty list.
  if (auto seeded = seed_.find(language); seeded != seed_.end()) ordered = seeded->second;
  // Moves community items written in the language to the front while keeping play order within
  // each group; for "en", ASCII-only items come first.
  std::stable_partition(community->begin(), community->end(),
                        [&](const Json& item) { return written_in(item, language); });
  std::set<std::string> seen;
  // Seed ids are marked seen first, so a community copy of a seeded video is left out.
  for (const auto& item : ordered) seen.insert(text_member(item, "youtube_id"));
  for (auto& item : *community) {
    if (seen.insert(text_member(item, "youtube_id")).second) ordered.push_back(std::move(item));
  }
  Json page = Json::array();
  // Pages over the merged list: with 45 items, offset 40 and limit 30 gives items 40 to 44. An
  // offset past the end gives an empty page while total still reports 45.
  for (std::size_t i = offset; i < ordered.size() && page.size() < limit; ++i) {
    page.push_back(ordered[i]);
  }
  Json reply = Json::object();
  reply["items"] = std::move(page);
  reply["total"] = ordered.size();
  return reply;
}

}  // namespace kavun::services::music
