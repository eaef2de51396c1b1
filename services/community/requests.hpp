#pragma once
// The request bodies and queries of the community API, read and checked. Each parser gives
// the value or the error text answered with status 400.
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "core/reply.hpp"

namespace kavun::services::community {

constexpr std::size_t kMaxIdsPerRequest = 100;

// A track as the page sent it: its id and the whole object's JSON text.
struct TrackInput {
  std::string id;
  std::string json;
};

// Members of the publish form; absent members stay unset.
struct ChannelForm {
  std::optional<std::string> name, accent, description, genre, mood, tags;
};

struct ReportInput {
  std::string channel_id, channel_name, reason, details;
};

Result<std::string> parse_playlist_name(const Json& body);
Result<TrackInput> parse_track(const Json& body);
Result<std::string> parse_track_title(const Json& body);
Result<ChannelForm> parse_channel_form(const Json& body);
Result<std::string> parse_channel_key(const Json& body, const char* member);
Result<bool> parse_like_action(const Json& body);  // true for "like"
Result<ReportInput> parse_report(const Json& body);
// The track id of a play report: 1 to 128 visible ASCII characters other than ",", the
// separator of the play count query (the id forms tracks have).
Result<std::string> parse_played_track_id(const Json& body);

// A comma-separated list of ids from a query, empty items dropped, repeats removed.
Result<std::vector<std::string>> parse_id_list(const std::string& text);

// The tags text of a channel as a list: split on commas, trimmed, empty ones dropped.
std::vector<std::string> tag_list(const std::string& tags);

}  // namespace kavun::services::community
