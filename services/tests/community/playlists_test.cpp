// Playlist operations as the page's client reads them, and the owner-only rule.
#include <regex>

#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

// An empty subclass of ApiTest so these TEST_P cases form their own suite, which the registration
// at the end of the file instantiates.
class PlaylistApi : public ApiTest {};

// Accepts only lowercase hex in 8-4-4-4-12 groups, with the version digit 4 and a variant digit of
// 8, 9, a or b, so an uppercase id or an id of another version fails here.
bool looks_like_uuid(const std::string& text) {
  // Static, so the pattern is compiled on the first call and reused afterwards.
  static const std::regex pattern(
      "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  return std::regex_match(text, pattern);
}

// Collects each track's "id" in stored order, so a test can check both membership and order with
// one vector comparison; an empty tracks array gives an empty vector.
std::vector<std::string> track_ids(const nlohmann::json& playlist) {
  std::vector<std::string> ids;
  for (const auto& track : playlist["tracks"]) ids.push_back(track["id"]);
  return ids;
}

// The name is sent with two leading spaces and a trailing tab, and the reply must hold the trimmed
// name, an id in UUID form and an empty tracks array.
TEST_P(PlaylistApi, CreateGivesTheNewPlaylistWithTrimmedNameInData) {
  const auto answer = service().post("/api/music/playlists", {{"name", "  Road trip \t"}}, alice_);
  // ASSERT stops the test here, so later lines never index the body of a failed reply; the raw
  // text is printed on failure.
  ASSERT_EQ(answer.status, 201) << answer.text;
  const auto& data = answer.body["data"];
  EXPECT_TRUE(looks_like_uuid(data["id"])) << data["id"];
  EXPECT_EQ(data["name"], "Road trip");
  EXPECT_EQ(data["tracks"], Json::array());
}

// Two playlists for alice_ and one for bob_: only alice's two come back, and the one created later
// comes first.
TEST_P(PlaylistApi, ListGivesOnlyTheCallersPlaylistsNewestFirst) {
  const auto first = create_playlist("First", alice_);
  const auto second = create_playlist("Second", alice_);
  create_playlist("Bob's", bob_);
  const auto answer = service().get("/api/music/playlists", alice_);
  ASSERT_EQ(answer.status, 200) << answer.text;
  const auto& data = answer.body["data"];
  ASSERT_EQ(data.size(), 2U);
  // "Second" was created after "First", so index 0 must hold its id.
  EXPECT_EQ(data[0]["id"], second);
  EXPECT_EQ(data[1]["id"], first);

  // A user who has no playlists gets an empty array under data, not an error.
  const auto empty = service().get("/api/music/playlists", service().token_for("carol-uid"));
  EXPECT_EQ(empty.body["data"], Json::array());
}

TEST_P(PlaylistApi, AddedTrackGoesFirstAndIsStoredWholeAsSent) {
  const auto id = create_playlist("Mix", alice_);
  // Track "1" goes in first, so the next track has something to go in front of.
  ASSERT_EQ(add_track(id, track("1"), alice_).status, 200);
  // Members the service does not know, nested values and their order all travel back.
  const std::string sent =
      R"({"title":"Ünïcode ♥","id":"yt_abc","audioUrl":"yt:abc","extra":{"n":[1,2.5,null]},)"
      R"("facebookIsReel":true,"durationSec":0})";
  // The body is sent as raw text rather than as a Json value, so the exact member order can be
  // searched for in the listing afterwards.
  const auto answer = service().request("POST", "/api/music/playlists/" + id + "/tracks", alice_,
                                        R"({"track":)" + sent + "}");
  ASSERT_EQ(answer.status, 200) << answer.text;
  // The new track leads, so the ids read "yt_abc" and then "1".
  EXPECT_EQ(track_ids(answer.body["data"]), (std::vector<std::string>{"yt_abc", "1"}));

  const auto list = service().get("/api/music/playlists", alice_);
  // The sent text, followed by a comma, must appear verbatim right after "tracks":[ in the raw
  // listing. That shows the track is first and kept as sent: member order, the non-ASCII title and
  // the nested null.
  EXPECT_NE(list.text.find(R"("tracks":[)" + sent + ","), std::string::npos) << list.text;
}

TEST_P(PlaylistApi, AddingATrackAgainKeepsOneCopyMovedToTheFront) {
  const auto id = create_playlist("Mix", alice_);
  // Each add goes to the front, giving c, b, a. Adding a again must drop the old copy and move a
  // to the front, giving a, c, b.
  for (const char* track_id : {"a", "b", "c"}) add_track(id, track(track_id), alice_);
  auto again = track("a");
  again["title"] = "Newer title";
  const auto answer = add_track(id, again, alice_);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(track_ids(answer.body["data"]), (std::vector<std::string>{"a", "c", "b"}));
  // The front entry has the newer title, so the re-sent object replaced the stored one rather than
  // the old one being moved.
  EXPECT_EQ(answer.body["data"]["tracks"][0]["title"], "Newer title");
}

TEST_P(PlaylistApi, RemoveAndRenameFindTracksByTheirEncodedIds) {
  const auto id = create_playlist("Mix", alice_);
  // Each id holds characters that must be percent-encoded in a path. Adding to the front leaves
  // "sp ace+plus?q", "plain", "a/b#c", so index 2 is the first one added.
  for (const char* track_id : {"a/b#c", "plain", "sp ace+plus?q"}) {
    ASSERT_EQ(add_track(id, track(track_id), alice_).status, 200);
  }
  // %2F and %23 encode / and #; the service must decode the path segment before it matches the
  // track id.
  const auto renamed =
      service().request("PATCH", "/api/music/playlists/" + id + "/tracks/a%2Fb%23c", alice_,
                        Json{{"title", "  New name  "}}.dump());
  ASSERT_EQ(renamed.status, 200) << renamed.text;
  // The new title is trimmed, as playlist names are.
  EXPECT_EQ(renamed.body["data"]["tracks"][2]["title"], "New name");
  // track() gives each track the artist "Artist", and a rename must leave it unchanged.
  EXPECT_EQ(renamed.body["data"]["tracks"][2]["artist"], "Artist");  // the rest is kept

  // %20, %2B and %3F encode space, plus and question mark; the plus must stay a plus and not turn
  // into a space.
  const auto removed = service().request(
      "DELETE", "/api/music/playlists/" + id + "/tracks/sp%20ace%2Bplus%3Fq", alice_);
  ASSERT_EQ(removed.status, 200) << removed.text;
  // Removing the front track leaves the other two in their order.
  EXPECT_EQ(track_ids(removed.body["data"]), (std::vector<std::string>{"plain", "a/b#c"}));

  // An unknown track id in an existing playlist gives 404 with "Track not found", a different
  // message from the one for a missing playlist.
  const auto missing =
      service().request("DELETE", "/api/music/playlists/" + id + "/tracks/nope", alice_);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body["error"], "Track not found");
}

TEST_P(PlaylistApi, DeleteRemovesThePlaylistItsTracksAndItsChannel) {
  const auto id = create_playlist("Gone soon", alice_);
  add_track(id, track("1"), alice_);
  // Publishing first lets the checks after the delete show that the channel goes too.
  service().post("/api/music/publish/" + id, {{"action", "publish"}}, alice_);
  const auto deleted = service().request("DELETE", "/api/music/playlists/" + id, alice_);
  ASSERT_EQ(deleted.status, 200) << deleted.text;
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body["data"], Json::array());
  // The listing is asked without a token; it is empty once the only published playlist is gone.
  EXPECT_EQ(service().get("/api/music/public-channels").body["data"], Json::array());
  EXPECT_EQ(service().get("/api/music/channel-tracks/" + id).status, 404);
  // Deleting the same id a second time answers 404, as for an id that never existed.
  EXPECT_EQ(service().request("DELETE", "/api/music/playlists/" + id, alice_).status, 404);
}

// Every operation on another user's playlist answers as if the playlist did not exist,
// and changes nothing.
TEST_P(PlaylistApi, AnotherUsersPlaylistAnswersAsIfItDidNotExist) {
  const auto id = create_playlist("Alice only", alice_);
  add_track(id, track("1"), alice_);
  // A snapshot of alice's whole listing body, compared at the end to show that none of bob's
  // attempts changed anything.
  const auto before = service().get("/api/music/playlists", alice_).body;

  const std::string base = "/api/music/playlists/" + id;
  struct Attempt {
    const char* method;
    std::string path;
    std::optional<std::string> body;
  };
  // Covers deleting the playlist, adding, removing and renaming a track, publishing, unpublishing
  // and renaming the channel; the deletes carry no body.
  const std::vector<Attempt> attempts = {
      {"DELETE", base, std::nullopt},
      {"POST", base + "/tracks", Json{{"track", track("2")}}.dump()},
      {"DELETE", base + "/tracks/1", std::nullopt},
      {"PATCH", base + "/tracks/1", Json{{"title", "Bob's"}}.dump()},
      {"POST", "/api/music/publish/" + id, Json{{"action", "publish"}}.dump()},
      {"POST", "/api/music/publish/" + id, Json{{"action", "unpublish"}}.dump()},
      {"PATCH", "/api/music/publish/" + id, Json{{"name", "Bob's"}}.dump()},
  };
  for (const auto& attempt : attempts) {
    // Adds the method and path to any failure reported in this iteration.
    SCOPED_TRACE(std::string(attempt.method) + " " + attempt.path);
    const auto answer = service().request(attempt.method, attempt.path, bob_, attempt.body);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body["error"], "Playlist not found");
  }
  // Bob's attempt to add a track created no playlist of his own.
  EXPECT_EQ(service().get("/api/music/playlists", bob_).body["data"], Json::array());
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body, before);
  // The publish attempt left no public channel behind.
  EXPECT_EQ(service().get("/api/music/public-channels").body["data"], Json::array());
}

// A refused change rolls back everything the request had already written.
TEST_P(PlaylistApi, RefusedChangeLeavesNothingHalfWritten) {
  const auto id = create_playlist("Mix", alice_);
  add_track(id, track("1"), alice_);
  // The whole body is kept, so a leftover write to any field, not only tracks, would show up.
  const auto before = service().get("/api/music/playlists", alice_).body;
  // The playlist exists and is alice's, so the ownership check passes and the 404 comes from the
  // missing track "zzz".
  const auto refused = service().request("PATCH", "/api/music/playlists/" + id + "/tracks/zzz",
                                         alice_, Json{{"title", "x"}}.dump());
  ASSERT_EQ(refused.status, 404);
  // updatedAt included: the touch of the playlist was rolled back too.
  EXPECT_EQ(service().get("/api/music/playlists", alice_).body, before);
}

TEST_P(PlaylistApi, SignedOperationsRefuseMissingOrBadTokens) {
  const auto id = create_playlist("Mix", alice_);
  // Every route that needs a signed user. Each one gets the same "{}" body, so the refusal cannot
  // come from the body.
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/music/playlists"},
      {"POST", "/api/music/playlists"},
      {"DELETE", "/api/music/playlists/" + id},
      {"POST", "/api/music/playlists/" + id + "/tracks"},
      {"DELETE", "/api/music/playlists/" + id + "/tracks/1"},
      {"PATCH", "/api/music/playlists/" + id + "/tracks/1"},
      {"POST", "/api/music/publish/" + id},
      {"PATCH", "/api/music/publish/" + id},
      {"POST", "/api/music/channel-like"},
      {"POST", "/api/music/report-channel"},
  };
  for (const auto& [method, path] : routes) {
    SCOPED_TRACE(method + " " + path);
    // An empty token means no credentials at all.
    const auto missing = service().request(method, path, "", "{}");
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.body["error"], "Not authenticated");
    // A token that is present but not in JWT form gets its own message, so a missing token and a
    // malformed one can be told apart.
    const auto garbage = service().request(method, path, "not-a-token", "{}");
    EXPECT_EQ(garbage.status, 401);
    EXPECT_EQ(garbage.body["error"], "Invalid ID token: not a JWT");
  }
}

// Instantiates every TEST_P of the PlaylistApi suite with the parameter values this macro
// supplies.
KAVUN_ON_BOTH_BACKENDS(PlaylistApi);

}  // namespace
}  // namespace kavun::services::testing
