/*
 * Fetches search results and the most popular music videos from the YouTube Data API and reshapes
 * them into plain JSON arrays. get builds each request from the origin and prefix checked in
 * create, adds the key, and turns transport failures, non-200 answers and non-object bodies into
 * errors. search makes two calls: one to find the videos, and one through durations to add their
 * lengths. trending keeps one fetched list of up to 50 per language for ten minutes under mutex_,
 * and pages through it locally.
 */
#include "music/youtube_api.hpp"

#include <httplib.h>

#include <regex>

#include "common/loopback.hpp"
#include "common/percent_encoding.hpp"
#include "core/bounded_json.hpp"

namespace kavun::services::music {
namespace {

// Walks the path one key at a time. It returns an empty string when any step is missing or not an
// object, or when the last value is not a string.
std::string text_at(const Json& object, std::initializer_list<const char*> path) {
  const Json* node = &object;
  for (const char* name : path) {
    if (!node->is_object() || !node->contains(name)) return {};
    node = &(*node)[name];
  }
  return node->is_string() ? node->get<std::string>() : std::string();
}

std::string best_thumbnail(const Json& snippet) {
  for (const char* size : {"high", "medium", "default"}) {
    auto url = text_at(snippet, {"thumbnails", size, "url"});
    if (!url.empty()) return url;
  }
  return {};
}

// "http://HOST[:PORT]" whose host is this machine.
bool loopback_http(const std::string& origin) {
  // regex_match must cover the whole origin. The host is a bracketed IPv6 address or a name
  // without ':', '/' or brackets, and the port is optional.
  static const std::regex kHttp(R"(http://(\[[^\]]*\]|[^:/\[\]]+)(:\d+)?)");
  std::smatch match;
  return std::regex_match(origin, match, kHttp) && is_loopback_host(match[1].str());
}

}  // namespace

std::int64_t iso_duration_seconds(const std::string& text) {
  static const std::regex kDuration(R"(P(?:(\d+)D)?T?(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)");
  std::smatch match;
  if (!std::regex_match(text, match, kDuration)) return 0;
  const auto part = [&](int i) { return match[i].matched ? std::stoll(match[i].str()) : 0LL; };
  // "PT1H2M3S" gives 3600 + 120 + 3 = 3723, and "P1DT2H" gives 86400 + 7200 = 93600. Forms the
  // pattern does not cover, such as weeks, give 0.
  return part(1) * 86400 + part(2) * 3600 + part(3) * 60 + part(4);
}

Result<std::shared_ptr<YouTubeApi>> YouTubeApi::create(const std::string& base, std::string key) {
  static const std::regex kBase(R"((https?://[^/]+)(/.*)?)");
  std::smatch match;
  if (!std::regex_match(base, match, kBase)) return fail("YouTube API address is not a URL");
  const std::string origin = match[1];
  if (origin.rfind("https://", 0) != 0 && !loopback_http(origin)) {
    return fail("YouTube API address must be https (or http on this machine)");
  }
  std::string prefix = match[2].matched ? match[2].str() : "";
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return std::shared_ptr<YouTubeApi>(new YouTubeApi(origin, prefix, std::move(key)));
}

YouTubeApi::YouTubeApi(std::string origin, std::string prefix, std::string key)
    : origin_(std::move(origin)), prefix_(std::move(prefix)), key_(std::move(key)) {}

Result<Json> YouTubeApi::get(const std::string& path, const std::string& query) {
  // A new client per call, with a 5-second connect timeout and a 10-second read timeout.
  httplib::Client client(origin_);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  // The key goes last and percent-encoded; callers' queries must already be encoded.
  const auto target = prefix_ + path + "?" + query + "&key=" + percent_encode_component(key_);
  const auto response = client.Get(target);
  if (!response)
    return fail("YouTube is unreachable (" + httplib::to_string(response.error()) + ")");
  auto parsed = parse_bounded_json<Json>(response->body);
  // An unreadable body becomes a null Json, so an error status is still reported, just without a
  // message.
  const Json body = parsed ? std::move(*parsed) : Json();
  if (response->status != 200) {
    const auto message = body.is_object() ? text_at(body, {"error", "message"}) : std::string();
    return fail("YouTube answered " + std::to_string(response->status) +
                (message.empty() ? "" : ": " + message));
  }
  if (!body.is_object()) return fail("YouTube answered something that is not JSON");
  return body;
}

Result<std::map<std::string, std::int64_t>> YouTubeApi::durations(const Json& ids) {
  std::string list;
  // All ids go into one comma-joined id parameter, so each search makes a single durations
  // request.
  for (const auto& id : ids) list += (list.empty() ? "" : ",") + id.get<std::string>();
  std::map<std::string, std::int64_t> seconds;
  // With no ids, no request is made and the map is empty.
  if (list.empty()) return seconds;
  auto videos = get("/videos", "part=contentDetails&id=" + percent_encode_component(list));
  if (!videos) return fail(videos.error());
  for (const auto& video : (*videos).value("items", Json::array())) {
    seconds[text_at(video, {"id"})] =
        iso_duration_seconds(text_at(video, {"contentDetails", "duration"}));
  }
  return seconds;
}

Result<Json> YouTubeApi::search(const std::string& query, std::size_t limit) {
  auto found = get("/search", "part=snippet&type=video&videoCategoryId=10&maxResults=" +
                                  std::to_string(limit) + "&q=" + percent_encode_component(query));
  if (!found) return fail(found.error());
  Json ids = Json::array();
  for (const auto& item : (*found).value("items", Json::array())) {
    const auto id = text_at(item, {"id", "videoId"});
    if (!id.empty()) ids.push_back(id);
  }
  auto seconds = durations(ids);
  if (!seconds) return fail(seconds.error());
  Json results = Json::array();
  for (const auto& item : (*found).value("items", Json::array())) {
    const auto id = text_at(item, {"id", "videoId"});
    if (id.empty()) continue;
    const auto& snippet = item.contains("snippet") ? item["snippet"] : Json::object();
    Json result = Json::object();
    result["youtube_id"] = id;
    result["title"] = text_at(snippet, {"title"});
    result["artist"] = text_at(snippet, {"channelTitle"});
    // operator[] puts 0 in for an id the videos call did not return, so such a result shows 0
    // seconds.
    result["duration_sec"] = (*seconds)[id];
    result["thumbnail"] = best_thumbnail(snippet);
    results.push_back(std::move(result));
  }
  return results;
}

Result<Json> YouTubeApi::trending(const std::string& language, std::size_t limit,
                                  std::size_t offset) {
  Json list;
  {
    // The lock covers only the cache lookup and the later store, not the network fetch. Two
    // callers may both fetch, and the later store wins.
    std::lock_guard lock(mutex_);
    const auto cached = trending_.find(language);
    if (cached != trending_.end() &&
        std::chrono::steady_clock::now() - cached->second.first < std::chrono::minutes(10)) {
      list = cached->second.second;
    }
  }
  if (list.is_null()) {
    // Any language other than "vi" uses the US region.
    const std::string region = language == "vi" ? "VN" : "US";
    auto popular = get("/videos",
                       "part=snippet,statistics&chart=mostPopular&videoCategoryId=10"
                       "&maxResults=50&regionCode=" +
                           region + "&hl=" + language);
    if (!popular) return fail(popular.error());
    list = Json::array();
    for (const auto& video : (*popular).value("items", Json::array())) {
      const auto id = text_at(video, {"id"});
      const auto& snippet = video.contains("snippet") ? video["snippet"] : Json::object();
      const auto views = text_at(video, {"statistics", "viewCount"});
      Json item = Json::object();
      item["youtube_id"] = id;
      item["title"] = text_at(snippet, {"title"});
      item["channel"] = text_at(snippet, {"channelTitle"});
      item["source_tag"] = "trending";
      item["view_count"] = views.empty() ? 0LL : std::stoll(views);
      item["youtube_url"] = "https://www.youtube.com/watch?v=" + id;
      item["thumbnail"] = best_thumbnail(snippet);
      list.push_back(std::move(item));
    }
    std::lock_guard lock(mutex_);
    trending_[language] = {std::chrono::steady_clock::now(), list};
  }
  Json page = Json::array();
  // With 50 items, offset 40 and limit 20 return items 40 to 49. An offset past the end returns an
  // empty page, and total is always the full list's size.
  for (std::size_t i = offset; i < list.size() && page.size() < limit; ++i) page.push_back(list[i]);
  Json reply = Json::object();
  reply["items"] = std::move(page);
  reply["total"] = list.size();
  return reply;
}

}  // namespace kavun::services::music
