// JSON request bodies of the community and music routes, through the entry the routes use
// (parse_json_object), then every body reader of those routes. An accepted body written back
// reads as the same value; so does the track a playlist stores.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base64.hpp"
#include "community/requests.hpp"
#include "core/bounded_json.hpp"
#include "core/json_input.hpp"
#include "music/upload_store.hpp"
#include "support/must_hold.hpp"

namespace {

using kavun::fuzz::must_hold;
using kavun::services::Json;
namespace community = kavun::services::community;

void check_community_readers(const Json& body) {
  (void)community::parse_playlist_name(body);
  if (const auto track = community::parse_track(body)) {
    const auto stored = kavun::services::parse_bounded_json<Json>(track->json);
    must_hold(stored && *stored == body.at("track"), "a stored track reads back as sent");
  }
  (void)community::parse_track_title(body);
  if (const auto form = community::parse_channel_form(body); form && form->tags) {
    for (const auto& tag : community::tag_list(*form->tags)) {
      must_hold(!tag.empty() && kavun::services::trim(tag) == tag, "tags are trimmed, not empty");
    }
  }
  (void)community::parse_channel_key(body, "channelId");
  (void)community::parse_like_action(body);
  (void)community::parse_report(body);
  (void)community::parse_played_track_id(body);
}

void check_upload_reader(const Json& body) {
  const auto encoded = kavun::services::required_text(body, "audio_base64");
  if (!encoded) return;
  const auto bytes = kavun::base64_decode(*encoded);
  if (bytes && !bytes->empty()) (void)kavun::services::music::prepare_upload(*bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto body = kavun::services::parse_json_object(input);
  if (!body) return 0;
  must_hold(body->is_object(), "an accepted body is an object");
  const auto again = kavun::services::parse_json_object(body->dump());
  must_hold(again && *again == *body, "an accepted body written back reads the same");
  check_community_readers(*body);
  check_upload_reader(*body);
  return 0;
}
