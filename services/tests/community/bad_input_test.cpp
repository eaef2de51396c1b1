// Bad requests: each gets a 4xx status with a clear `error` text and changes nothing.
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

// An empty subclass gives these parameterized tests their own suite name, separate from the other
// ApiTest suites.
class BadInput : public ApiTest {};

// One bad request and the answer it must get: `what` labels the case in failure output, `status`
// and `error` are compared exactly with the answer's status and its `error` member.
struct Case {
  const char* what;
  const char* method;
  // Only the first "{p}" is replaced by the test, so a path may hold it at most once.
  std::string path;  // "{p}" stands for alice's playlist id
  std::string body;
  int status;
  const char* error;
};

// Stands for a playlist id in UUID form that no playlist here has, so the request is expected to
// answer 404 "Playlist not found".
const std::string kUnknownId = "00000000-0000-4000-8000-000000000000";

// Every case must leave stored data untouched, so the cases can run in any order against the same
// playlist.
std::vector<Case> cases() {
  // Keeps the "{p}" marker, so the track cases and the PATCH case ("…/tracks/1") all aim at
  // alice's playlist.
  const std::string tracks = "/api/music/playlists/{p}/tracks";
  return {
      {"malformed JSON", "POST", "/api/music/playlists", "{\"name\":", 400,
       "Request body is not valid JSON"},
      {"empty body", "POST", "/api/music/playlists", "", 400, "Request body is not valid JSON"},
      {"array body", "POST", "/api/music/playlists", "[]", 400,
       "Request body must be a JSON object"},
      {"missing name", "POST", "/api/music/playlists", "{}", 400, "Missing member \"name\""},
      {"name of wrong type", "POST", "/api/music/playlists", R"({"name":5})", 400,
       "Member \"name\" must be a string"},
      {"blank name", "POST", "/api/music/playlists", R"({"name":" \t "})", 400,
       "Playlist name must not be empty"},
      {"overlong name", "POST", "/api/music/playlists",
       Json{{"name", std::string(201, 'n')}}.dump(), 400,
       "Member \"name\" must be at most 200 characters"},
      {"missing track", "POST", tracks, "{}", 400, "Missing member \"track\""},
      {"track not an object", "POST", tracks, R"({"track":"x"})", 400,
       "Member \"track\" must be a JSON object"},
      {"track without id", "POST", tracks, R"({"track":{"title":"t"}})", 400,
       "Member \"track.id\" must be a non-empty string"},
      {"track with empty id", "POST", tracks, R"({"track":{"id":""}})", 400,
       "Member \"track.id\" must be a non-empty string"},
      {"track title of wrong type", "POST", tracks, R"({"track":{"id":"1","title":3}})", 400,
       "Member \"track.title\" must be a string"},
      {"blank new title", "PATCH", tracks + "/1", R"({"title":"   "})", 400,
       "Track title must not be empty"},
      {"unknown playlist", "POST", "/api/music/playlists/" + kUnknownId + "/tracks",
       R"({"track":{"id":"1"}})", 404, "Playlist not found"},
      {"playlist id not a UUID", "DELETE", "/api/music/playlists/not-a-uuid", "", 404,
       "Playlist not found"},
      {"unknown publish action", "POST", "/api/music/publish/{p}", R"({"action":"shout"})", 400,
       "Member \"action\" must be \"publish\" or \"unpublish\""},
      {"bad accent", "POST", "/api/music/publish/{p}", R"({"action":"publish","accent":"red"})",
       400, "Member \"accent\" must be a colour written as # and six hexadecimal digits"},
      {"tags of wrong type", "POST", "/api/music/publish/{p}", R"({"action":"publish","tags":1})",
       400, "Member \"tags\" must be a string"},
      {"blank channel name on update", "PATCH", "/api/music/publish/{p}", R"({"name":" "})", 400,
       "Channel name must not be empty"},
      {"like without channel", "POST", "/api/music/channel-like", R"({"action":"like"})", 400,
       "Missing member \"channelId\""},
      {"unknown like action", "POST", "/api/music/channel-like",
       R"({"channelId":"x","action":"love"})", 400,
       "Member \"action\" must be \"like\" or \"unlike\""},
      {"unknown report reason", "POST", "/api/music/report-channel",
       R"({"channelId":"x","channelName":"X","reason":"boring","details":""})", 400,
       "Member \"reason\" must be one of inappropriate, spam, copyright, offensive, other"},
      {"overlong report details", "POST", "/api/music/report-channel",
       Json{{"channelId", "x"}, {"reason", "spam"}, {"details", std::string(501, 'd')}}.dump(), 400,
       "Member \"details\" must be at most 500 characters"},
      {"played without id", "POST", "/api/music/track-played", R"({"trackId":""})", 400,
       "Member \"trackId\" must not be empty"},
      {"played with id of wrong type", "POST", "/api/music/track-played", R"({"trackId":7})", 400,
       "Member \"trackId\" must be a string"},
      {"stats for too many keys", "GET",
       "/api/music/channel-stats?ids=" +
           [] {
             // Builds 101 ids, one more than the 100 allowed, each followed by an encoded comma,
             // e.g. "k0%2Ck1%2C…k100%2C", so the query also ends in a separator.
             std::string ids;
             for (int i = 0; i < 101; ++i) ids += "k" + std::to_string(i) + "%2C";
             return ids;
           }(),
       "", 400, "At most 100 ids are allowed per request"},
      {"unknown route", "GET", "/api/music/nothing-here", "", 404, "Not found"},
  };
}

// Sets up a playlist holding track "1", runs every case against it, then checks that playlists,
// public channels and play counts are as before.
TEST_P(BadInput, EachBadRequestGetsAClearErrorAndChangesNothing) {
  const auto playlist = create_playlist("Mine", alice_);
  add_track(playlist, track("1"), alice_);
  // The whole body is kept, so any change a bad request makes to names, tracks or publish state
  // shows up in the comparison at the end.
  const auto before = service().get("/api/music/playlists", alice_).body;
  for (const auto& item : cases()) {
    SCOPED_TRACE(item.what);
    std::string path = item.path;
    // Swaps in the real playlist id; paths without the marker pass through unchanged.
    if (const auto at = path.find("{p}"); at != std::string::npos) path.replace(at, 3, playlist);
    // GET requests are sent with no body; every other method sends its body even when empty, which
    // is how the "empty body" case reaches the JSON check.
    const auto answer = service().request(
        item.method, path, alice_,
        item.method == std::string("GET") ? std::nullopt : std::optional(item.body));
    EXPECT_EQ(answer.status, item.status) << answer.text;
    // The text of the whole answer is printed on failure, so a wrong status or message shows what
    // the service did send.
    EXPECT_EQ(answer.body["error"], item.error) << answer.text;
  }
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body, before);
  // None of the publish cases may have published the playlist, so the open channel list stays
  // empty.
  EXPECT_EQ(service().get("/api/music/public-channels").body["data"], Json::array());
  // Track "1" was never reported as played, and the rejected track-played cases must not have
  // counted it.
  EXPECT_EQ(service().get("/api/music/track-plays?ids=1").body["data"]["1"], 0);
}

// A 70 * 1024 = 71680 byte title is refused for the body's size with 413, not with the 400 kept
// for JSON errors, and the playlist stays empty.
TEST_P(BadInput, OversizedBodyIsRefusedWith413) {
  const auto big = Json{{"track", {{"id", "big"}, {"title", std::string(70 * 1024, 'x')}}}};
  const auto playlist = create_playlist("Mine", alice_);
  const auto answer = add_track(playlist, big["track"], alice_);
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(answer.body["error"], "Request body is too large");
  // data[0] is the one playlist alice has here; its track list must still be empty after the
  // refused add.
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body["data"][0]["tracks"], Json::array());
}

KAVUN_ON_BOTH_BACKENDS(BadInput);

}  // namespace
}  // namespace kavun::services::testing
