// Bodies built to hurt: nesting deep enough to overflow any recursive walk of the parsed
// value, and tracks too large to keep. Each is refused with the API's error form before
// anything is stored, and the service goes on answering.
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

// The same text is expected whether the route puts its error under "error" or under "detail".
const char* const kTooDeep = "Request body is nested more than 32 levels deep";

// levels opening brackets then as many closing ones, e.g. 3 gives "[[[]]]", which is 3 levels
// deep.
std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// levels must be at least 1. E.g. 3: the loop adds "{\"a\":" twice, then "{}" and two "}", giving
// {"a":{"a":{}}}, 3 levels deep.
std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += "{\"a\":";
  return text + "{}" + std::string(levels - 1, '}');
}

class HostileBody : public ApiTest {
 protected:
  // Starts the service with a 1 MiB body limit, so the half-million-level body (about 1,000,000
  // bytes) reaches the depth check instead of the size limit.
  void SetUp() override {
    ServiceHarness::Options options;
    options.max_body_bytes = 1024 * 1024;  // the program's default
    start(options);
  }

  std::string tracks_path(const std::string& playlist) const {
    return "/api/music/playlists/" + playlist + "/tracks";
  }

  // The playlist answers and still holds exactly the given track ids.
  void expect_tracks(const std::vector<std::string>& ids) const {
    auto list = service().get("/api/music/playlists", alice_);
    ASSERT_EQ(list.status, 200) << list.text;
    std::vector<std::string> stored;
    for (const auto& track : list.body["data"][0]["tracks"]) stored.push_back(track["id"]);
    EXPECT_EQ(stored, ids);
  }
};

TEST_P(HostileBody, DeepNestingIsRefusedAndTheServiceAnswersTheNextRequest) {
  const auto playlist = create_playlist("Mine", alice_);
  const std::string deep = nested_arrays(500000);
  const struct {
    const char* what;
    std::string path;
    std::string body;
    // The JSON member holding the error text; the upload route uses "detail".
    const char* error_member;
  } cases[] = {
      {"half a million nested arrays in a track", tracks_path(playlist),
       R"({"track":{"id":"deep","x":)" + deep + "}}", "error"},
      {"nested objects in a track", tracks_path(playlist),
       R"({"track":{"id":"deep","x":)" + nested_objects(100000) + "}}", "error"},
      {"deep body on the open play count", "/api/music/track-played",
       R"({"trackId":"t1","x":)" + deep + "}", "error"},
      {"deep upload body", "/api/v1/music/upload-local", R"({"audio_base64":"","x":)" + deep + "}",
       "detail"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    // Guards that each case stays under the 1 MiB limit, so a 400 comes from the depth check and
    // not from the body size.
    ASSERT_LE(item.body.size(), 1024U * 1024U);
    auto answer = service().request("POST", item.path, alice_, item.body);
    EXPECT_EQ(answer.status, 400) << answer.text.substr(0, 200);
    EXPECT_EQ(answer.body[item.error_member], kTooDeep) << answer.text.substr(0, 200);
    // After each refusal the playlist still answers and holds no track.
    expect_tracks({});
  }
  // The refused deep play report must not have counted t1.
  EXPECT_EQ(service().get("/api/music/track-plays?ids=t1").body["data"]["t1"], 0);
}

// Thirty arrays inside the track give 32 levels and are stored; 31 give 33 levels and are refused.
TEST_P(HostileBody, ThirtyTwoLevelsAreTheLimit) {
  const auto playlist = create_playlist("Mine", alice_);
  // The body is level 1 and the track level 2, so 30 more levels fit inside the track.
  const auto fits = service().request("POST", tracks_path(playlist), alice_,
                                      R"({"track":{"id":"fits","x":)" + nested_arrays(30) + "}}");
  EXPECT_EQ(fits.status, 200) << fits.text;
  auto deeper = service().request("POST", tracks_path(playlist), alice_,
                                  R"({"track":{"id":"deeper","x":)" + nested_arrays(31) + "}}");
  EXPECT_EQ(deeper.status, 400) << deeper.text;
  EXPECT_EQ(deeper.body["error"], kTooDeep);
  expect_tracks({"fits"});
  auto list = service().get("/api/music/playlists", alice_);
  // The stored track keeps its extra member "x" exactly as sent.
  EXPECT_EQ(list.body["data"][0]["tracks"][0]["x"], Json::parse(nested_arrays(30)));
}

// 16 * 1024 = 16384 bytes of notes alone push the track's JSON past 16384 bytes, so it is refused;
// 15 * 1024 = 15360 leaves room for the other members and is stored.
TEST_P(HostileBody, OversizedTrackIsRefusedBeforeItIsStored) {
  const auto playlist = create_playlist("Mine", alice_);
  auto big = track("big");
  big["notes"] = std::string(16 * 1024, 'n');
  auto refused = add_track(playlist, big, alice_);
  EXPECT_EQ(refused.status, 400) << refused.text.substr(0, 200);
  EXPECT_EQ(refused.body["error"], "Member \"track\" must be at most 16384 bytes as JSON");
  auto large = track("large");
  large["notes"] = std::string(15 * 1024, 'n');
  EXPECT_EQ(add_track(playlist, large, alice_).status, 200);
  expect_tracks({"large"});
}

KAVUN_ON_BOTH_BACKENDS(HostileBody);

}  // namespace
}  // namespace kavun::services::testing
