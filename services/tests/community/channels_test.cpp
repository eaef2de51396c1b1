// Publishing, the open channel reads, likes, reports and play counts.
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

class ChannelApi : public ApiTest {
 protected:
  // A published playlist of alice's with two tracks.
  std::string published_channel(const Json& form) {
    const auto id = create_playlist("Chill list", alice_);
    add_track(id, track("t1"), alice_);
    add_track(id, track("t2"), alice_);
    Json body = form;
    body["action"] = "publish";
    const auto answer = service().post("/api/music/publish/" + id, body, alice_);
    // EXPECT rather than ASSERT: a failed publish is reported but the id is still returned, and
    // the caller's own checks then fail.
    EXPECT_EQ(answer.status, 200) << answer.text;
    return id;
  }

  // The key may be a playlist id or a built-in slug such as "background-music"; the answer is
  // returned for the caller to check.
  Answer like(const std::string& key, const std::string& action, const std::string& token) const {
    return service().post("/api/music/channel-like", {{"channelId", key}, {"action", action}},
                          token);
  }
};

// Checks that the form is cleaned when published: the name " Study beats " is trimmed to "Study
// beats", and tags "chill, study , ,lofi" are split on commas, trimmed and the blank piece
// dropped, giving ["chill","study","lofi"].
TEST_P(ChannelApi, PublishedPlaylistIsACommunityChannelWithItsForm) {
  const auto id = published_channel({{"name", " Study beats "},
                                     {"accent", "#2563eb"},
                                     {"description", "For focus"},
                                     {"genre", "lofi"},
                                     {"mood", "study"},
                                     {"tags", "chill, study , ,lofi"}});
  // Read without a token, so hasLiked must be false.
  const auto list = service().get("/api/music/public-channels");
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["data"].size(), 1U);
  const auto& channel = list.body["data"][0];
  EXPECT_EQ(channel["id"], id);
  EXPECT_EQ(channel["name"], "Study beats");
  EXPECT_EQ(channel["accent"], "#2563eb");
  EXPECT_EQ(channel["description"], "For focus");
  EXPECT_EQ(channel["genre"], "lofi");
  EXPECT_EQ(channel["mood"], "study");
  EXPECT_EQ(channel["tags"], Json({"chill", "study", "lofi"}));
  EXPECT_EQ(channel["totalLikes"], 0);
  EXPECT_EQ(channel["hasLiked"], false);
  // Counts the two tracks published_channel added.
  EXPECT_EQ(channel["trackCount"], 2);

  const auto playlists = service().get("/api/music/playlists", alice_);
  EXPECT_EQ(playlists.body["data"][0]["isPublished"], true);
}

// With no form the channel takes the playlist's name "Chill list", accent "#4f46e5", genre
// "mixed", an empty mood and no tags.
TEST_P(ChannelApi, PublishWithoutAFormUsesThePlaylistNameAndDefaults) {
  const auto id = published_channel(Json::object());
  const auto channel = service().get("/api/music/public-channels").body["data"][0];
  EXPECT_EQ(channel["name"], "Chill list");
  EXPECT_EQ(channel["accent"], "#4f46e5");
  EXPECT_EQ(channel["genre"], "mixed");
  EXPECT_EQ(channel["mood"], "");
  EXPECT_EQ(channel["tags"], Json::array());
}

// channel-tracks answers {"tracks": […]} with no "data" wrapper, newest first (t2 before t1), and
// shows tracks added after publishing.
TEST_P(ChannelApi, ChannelTracksAnswersTracksUnwrappedAndFollowsThePlaylist) {
  const auto id = published_channel(Json::object());
  auto answer = service().get("/api/music/channel-tracks/" + id);
  ASSERT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.body.contains("data"));
  ASSERT_EQ(answer.body["tracks"].size(), 2U);
  EXPECT_EQ(answer.body["tracks"][0], track("t2"));

  add_track(id, track("t3"), alice_);
  std::string upper = id;
  // The upper-cased id must find the same channel, so the id lookup ignores case.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  answer = service().get("/api/music/channel-tracks/" + upper);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["tracks"][0]["id"], "t3");

  const auto unknown =
      service().get("/api/music/channel-tracks/00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["error"], "Channel not found");
  // A built-in slug has no track list here, although channel-stats accepts it.
  EXPECT_EQ(service().get("/api/music/channel-tracks/background-music").status, 404);
}

// A PATCH sets only the members it sends: name and mood change, and the description from
// publishing stays "Old".
TEST_P(ChannelApi, UpdateMetadataChangesOnlyTheGivenMembers) {
  const auto id = published_channel({{"description", "Old"}, {"mood", "sad"}});
  const auto answer = service().request("PATCH", "/api/music/publish/" + id, alice_,
                                        Json{{"name", "Renamed"}, {"mood", "happy"}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.text;
  const auto channel = service().get("/api/music/public-channels").body["data"][0];
  EXPECT_EQ(channel["name"], "Renamed");
  EXPECT_EQ(channel["mood"], "happy");
  EXPECT_EQ(channel["description"], "Old");
}

// Unpublishing hides the channel from both open reads but keeps the playlist's two tracks, and
// bob's like comes back when it is published again.
TEST_P(ChannelApi, UnpublishRemovesTheChannelButKeepsThePlaylistAndLikes) {
  const auto id = published_channel(Json::object());
  like(id, "like", bob_);
  const auto answer = service().post("/api/music/publish/" + id, {{"action", "unpublish"}}, alice_);
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(service().get("/api/music/public-channels").body["data"], Json::array());
  EXPECT_EQ(service().get("/api/music/channel-tracks/" + id).status, 404);
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body["data"][0]["tracks"].size(), 2U);

  const auto patch =
      service().request("PATCH", "/api/music/publish/" + id, alice_, Json{{"name", "x"}}.dump());
  // Metadata can be changed only while the playlist is published; otherwise the answer is 409.
  EXPECT_EQ(patch.status, 409);
  EXPECT_EQ(patch.body["error"], "Playlist is not published");

  service().post("/api/music/publish/" + id, {{"action", "publish"}}, alice_);
  EXPECT_EQ(service().get("/api/music/public-channels").body["data"][0]["totalLikes"], 1);
}

// Trace: alice likes (1), likes again (still 1), bob likes (2), alice unlikes (1), unlikes again
// (still 1); each answer is the bare state with no "data" wrapper.
TEST_P(ChannelApi, LikeAndUnlikeAreIdempotentAndAnswerTheStateUnwrapped) {
  const auto id = published_channel(Json::object());
  auto answer = like(id, "like", alice_);
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body, Json::parse(R"({"totalLikes":1,"hasLiked":true})"));
  EXPECT_EQ(like(id, "like", alice_).body["totalLikes"], 1);
  answer = like(id, "like", bob_);
  EXPECT_EQ(answer.body, Json::parse(R"({"totalLikes":2,"hasLiked":true})"));
  answer = like(id, "unlike", alice_);
  EXPECT_EQ(answer.body, Json::parse(R"({"totalLikes":1,"hasLiked":false})"));
  EXPECT_EQ(like(id, "unlike", alice_).body["totalLikes"], 1);

  // The userId query parameter, with no token, decides hasLiked: bob's like is the one left, so it
  // is true for him.
  const auto as_bob = service().get("/api/music/public-channels?userId=bob-uid").body["data"][0];
  EXPECT_EQ(as_bob["totalLikes"], 1);
  EXPECT_EQ(as_bob["hasLiked"], true);
  const auto anonymous = service().get("/api/music/public-channels").body["data"][0];
  EXPECT_EQ(anonymous["hasLiked"], false);
}

// Slugs that are not playlists can be liked too, and every asked key is answered, with zeros for
// one nobody liked; an empty ids list answers an empty object.
TEST_P(ChannelApi, StatsAnswerEveryAskedKeyBuiltInSlugsIncluded) {
  like("background-music", "like", alice_);
  like("background-music", "like", bob_);
  like("rap-tiktok", "like", bob_);
  const auto answer = service().get(
      "/api/music/"
      "channel-stats?ids=background-music%2Crap-tiktok%2Cnhac-en-chill&userId=alice-uid");
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["data"], Json::parse(R"({
    "background-music": {"totalLikes": 2, "hasLiked": true},
    "rap-tiktok": {"totalLikes": 1, "hasLiked": false},
    "nhac-en-chill": {"totalLikes": 0, "hasLiked": false}})"));
  EXPECT_EQ(service().get("/api/music/channel-stats?ids=").body["data"], Json::object());
}

TEST_P(ChannelApi, ReportIsStoredAndChecked) {
  const auto id = published_channel(Json::object());
  // Details of exactly 500 characters are accepted; one more is refused in bad_input_test.
  Json report = {{"channelId", id},
                 {"channelName", "Chill list"},
                 {"reason", "spam"},
                 {"details", std::string(500, 'x')}};
  auto answer = service().post("/api/music/report-channel", report, bob_);
  EXPECT_EQ(answer.status, 201) << answer.text;
  // Empty details with reason "other" are also accepted.
  report["details"] = "";
  report["reason"] = "other";
  EXPECT_EQ(service().post("/api/music/report-channel", report, bob_).status, 201);
}

// Plays are reported without a token and counted per id; each answer gives the new count, 1 then 2
// then 3.
TEST_P(ChannelApi, PlaysAreCountedOpenlyAndReadForUpToAHundredIds) {
  for (int i = 0; i < 3; ++i) {
    const auto answer = service().post("/api/music/track-played", {{"trackId", "yt_a"}});
    ASSERT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.body["data"]["plays"], i + 1);
  }
  service().post("/api/music/track-played", {{"trackId", "b,c"}});
  auto answer = service().get("/api/music/track-plays?ids=yt_a%2Cnever");
  ASSERT_EQ(answer.status, 200);
  // An id never reported answers 0 rather than being left out.
  EXPECT_EQ(answer.body["data"], Json::parse(R"({"yt_a": 3, "never": 0})"));

  std::string ids;
  // Builds "0%2C1%2C…%2C99", exactly 100 ids with separators only between them, the most one read
  // may ask for.
  for (int i = 0; i < 100; ++i) ids += (i ? "%2C" : "") + std::to_string(i);
  answer = service().get("/api/music/track-plays?ids=" + ids);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["data"].size(), 100U);
  // One more id, 101 in all, is refused with 400.
  answer = service().get("/api/music/track-plays?ids=" + ids + "%2Cone-more");
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body["error"], "At most 100 ids are allowed per request");
  EXPECT_EQ(service().get("/api/music/track-plays?ids=").body["data"], Json::object());
}

// A preflight from the page origin gets 204, that origin echoed back and Authorization among the
// allowed headers; another origin is still served but gets no Allow-Origin header.
TEST_P(ChannelApi, PageOriginGetsCorsAnswers) {
  httplib::Client client("127.0.0.1", service().port());
  auto preflight = client.Options(
      "/api/music/playlists", {{"Origin", "http://localhost:3001"},
                               {"Access-Control-Request-Method", "POST"},
                               {"Access-Control-Request-Headers", "authorization,content-type"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "http://localhost:3001");
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);
  auto other = client.Get("/api/music/public-channels", {{"Origin", "https://elsewhere.example"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

KAVUN_ON_BOTH_BACKENDS(ChannelApi);

}  // namespace
}  // namespace kavun::services::testing
