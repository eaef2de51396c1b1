// The music API over HTTP: search, upload and trending, with their failure answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "support/api_fixture.hpp"
#include "support/write_file.hpp"

namespace kavun::services::testing {
namespace {

using nlohmann::json;

// Public addresses start with this host, which is never contacted; the round-trip test strips it
// and asks the service itself for the path.
const std::string kMediaHost = "http://media.test";

// The search test expects the bare id back as youtube_id (without the "yt_" prefix) and this 215
// back as duration_sec.
json youtube_track(const std::string& id, const std::string& title, const std::string& artist) {
  return {{"id", "yt_" + id},       {"title", title},     {"artist", artist},
          {"audioUrl", "yt:" + id}, {"durationSec", 215}, {"source", "youtube"}};
}

// Gives an empty string when the body is not JSON (parsing with exceptions off yields a discarded
// value) or has no detail member. Tests can then compare with "" or check for emptiness without a
// throw. Callers check that the result is present first, since it is dereferenced here.
std::string detail_of(const httplib::Result& result) {
  const auto body = json::parse(result->body, nullptr, false);
  return body.is_object() && body.contains("detail") ? body["detail"].get<std::string>() : "";
}

// An MP3-looking file: an ID3 header, then bytes of every value.
std::string mp3_bytes(std::size_t size) {
  std::string bytes = "ID3\x04";
  bytes.resize(4, '\0');
  // Since 31 is odd, i*31 mod 256 runs through all 256 values over any 256 consecutive i. For
  // example, i=4 gives 124 and i=9 gives 279 mod 256 = 23. The loop stops at exactly size bytes.
  for (std::size_t i = bytes.size(); i < size; ++i)
    bytes.push_back(static_cast<char>(i * 31 % 256));
  return bytes;
}

// Only audio_base64 varies. source_track_id is empty, so these uploads are made for no track.
json upload_body(const std::string& encoded) {
  return {
      {"audio_base64", encoded}, {"filename", "song.mp3"}, {"title", "Song"},      {"artist", ""},
      {"duration_sec", 0},       {"cover_url", ""},        {"source_track_id", ""}};
}

// A service taking the Auth emulator's tokens, with a small upload limit and a community
// channel of three tracks published by alice.
class MusicApiTest : public ApiTest {
 protected:
  void SetUp() override {
    // 48*1024 = 49152 bytes, the number the upload refusal detail quotes. The media base makes
    // every public address begin with kMediaHost + "/media".
    start({.emulator = true, .adjust = [](Settings& s) {
             s.upload_max_bytes = 48 * 1024;
             s.media_base_url = kMediaHost + "/media";
           }});
    // Without a running service there is nothing to publish to, so seeding is left out.
    if (!running()) return;
    // The channel is alice's while the tests search as bob, so a search has to reach tracks
    // another user published.
    publish_channel(ServiceHarness::emulator_token_for("alice"),
                    {youtube_track("dQw4w9WgXcQ", "Rock & Roll Night", "The Band"),
                     youtube_track("abcDEF12345", "Mưa Rơi", "Ca Sĩ"),
                     youtube_track("zzzYYY00000", "Quiet Morning", "Piano Trio")});
  }

  // Creates a playlist holding the tracks and publishes it as a community channel.
  void publish_channel(const std::string& token, const json& tracks) const {
    const auto id = create_playlist("Mix", token);
    // ASSERT in a void helper returns from the helper only; the failure is still recorded and
    // fails the test.
    ASSERT_FALSE(id.empty());
    for (const auto& item : tracks) {
      const auto added = add_track(id, item, token);
      // Any 2xx status counts as added.
      ASSERT_LT(added.status, 300) << added.text;
    }
    // The tracks the search and trending tests expect come from this published channel.
    const auto published = service().post(
        "/api/music/publish/" + id,
        {{"action", "publish"}, {"name", "Mix"}, {"description", ""}, {"genre", "pop"}}, token);
    ASSERT_LT(published.status, 300) << published.text;
  }

  const std::string token_ = ServiceHarness::emulator_token_for("bob");
};

TEST_P(MusicApiTest, SearchFindsCommunityTracksByEveryEncodedWord) {
  auto http = service().client();
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"rock%20%26%20roll", {"dQw4w9WgXcQ"}},
      {"%20%20the%20band%20", {"dQw4w9WgXcQ"}},
      {"m%C6%B0a", {"abcDEF12345"}},  // "mưa", percent-encoded UTF-8
      {"morning%20rock", {}},
  };
  // Case is ignored ("rock" finds "Rock"). Leading, trailing and doubled spaces are dropped, and
  // "the band" matches on the artist alone. "morning rock" names words found in two different
  // tracks and finds none, so all words must match within one track. The extra _t member is
  // tolerated.
  for (const auto& c : cases) {
    auto result = http.Get("/api/v1/music/search?q=" + std::string(c.query) + "&limit=10&_t=17",
                           ServiceHarness::bearer(token_));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << c.query << ": " << result->body;
    const auto body = json::parse(result->body);
    ASSERT_TRUE(body.is_array());
    std::vector<std::string> ids;
    for (const auto& item : body) {
      ids.push_back(item["youtube_id"]);
      for (const char* member : {"title", "artist", "thumbnail"}) {
        EXPECT_TRUE(item[member].is_string()) << member;
      }
      EXPECT_EQ(item["duration_sec"], 215);
    }
    // The ids are compared as a sequence, so order counts too.
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

TEST_P(MusicApiTest, SearchRefusesWithDetail) {
  auto http = service().client();
  // A missing header gives "Not authenticated" and a malformed one gives the token error. q made
  // of one encoded space counts as empty. limit=0 is out of 1..50 and "ten" is not a number, and
  // both share one detail.
  const struct {
    const char* path;
    std::string token;
    int status;
    const char* detail;
  } cases[] = {
      {"/api/v1/music/search?q=rock&limit=10&_t=1", "", 401, "Not authenticated"},
      {"/api/v1/music/search?q=rock", "not-a-token", 401, "Invalid ID token: not a JWT"},
      {"/api/v1/music/search?q=%20&limit=10", token_, 400, "Query q is empty"},
      {"/api/v1/music/search?q=rock&limit=0", token_, 400,
       "limit must be a whole number from 1 to 50"},
      {"/api/v1/music/search?q=rock&limit=ten", token_, 400,
       "limit must be a whole number from 1 to 50"},
  };
  for (const auto& c : cases) {
    // With no token, the overload without headers is used, so no Authorization header is sent at
    // all.
    auto result =
        c.token.empty() ? http.Get(c.path) : http.Get(c.path, ServiceHarness::bearer(c.token));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.path;
    EXPECT_EQ(detail_of(result), c.detail) << c.path;
  }
}

TEST_P(MusicApiTest, SearchHonoursTheLimit) {
  auto http = service().client();
  // Each seeded track has an "a" in its title or artist; getting 2 items back shows limit cutting
  // the list.
  auto result = http.Get("/api/v1/music/search?q=a&limit=2", ServiceHarness::bearer(token_));
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body).size(), 2U);
}

TEST_P(MusicApiTest, UploadRoundTripGivesTheSameBytesAtThePublicUrl) {
  auto http = service().client();
  // 40000 bytes encode to 53336 base64 characters, more than 49152. So the limit is applied to the
  // decoded file, not to the encoded text.
  const auto bytes = mp3_bytes(40000);
  auto result = http.Post("/api/v1/music/upload-local", ServiceHarness::bearer(token_),
                          upload_body(kavun::base64_encode(bytes)).dump(), "application/json");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const auto url = json::parse(result->body)["public_url"].get<std::string>();
  const std::string base = kMediaHost + "/media/uploads/";
  // rfind at position 0 is a prefix test: the address must start with the media base plus
  // "/uploads/".
  ASSERT_EQ(url.rfind(base, 0), 0U) << url;
  EXPECT_EQ(url.substr(url.size() - 4), ".mp3");

  // Only the path after the host is requested, and the service serves the stored file there.
  auto fetched = http.Get(url.substr(kMediaHost.size()));
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, bytes);
  EXPECT_EQ(fetched->get_header_value("Content-Type"), "audio/mpeg");
  // The year-long immutable caching fits the re-upload check below, where the same bytes come back
  // at the same address.
  EXPECT_EQ(fetched->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");

  // The same bytes again land at the same address.
  auto again = http.Post("/api/v1/music/upload-local", ServiceHarness::bearer(token_),
                         upload_body(kavun::base64_encode(bytes)).dump(), "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(json::parse(again->body)["public_url"], url);
}

TEST_P(MusicApiTest, UploadRefusesWithDetail) {
  auto http = service().client();
  // Must match the upload_max_bytes set in SetUp.
  const auto limit = 48 * 1024;
  // limit+1 bytes encode to 65540 characters, yet the route reads that body and refuses with the
  // file-size detail. limit*2+8000 = 106304 bytes encode to about 141740 characters and are cut
  // off at the body size, with the general detail. "QUJD=A==" uses only base64 characters but has
  // padding before a data character.
  const struct {
    std::string body;
    std::string token;
    int status;
    std::string detail;
  } cases[] = {
      {upload_body(kavun::base64_encode(mp3_bytes(1000))).dump(), "", 401, "Not authenticated"},
      {upload_body(kavun::base64_encode(mp3_bytes(limit + 1))).dump(), token_, 413,
       "The file is larger than the upload limit of 49152 bytes"},
      {upload_body(kavun::base64_encode(mp3_bytes(limit * 2 + 8000))).dump(), token_, 413,
       "Request body is too large"},
      {upload_body("not base64!").dump(), token_, 400, "audio_base64 is not valid base64"},
      {upload_body("QUJD=A==").dump(), token_, 400, "audio_base64 is not valid base64"},
      {upload_body("").dump(), token_, 400, "The file is empty"},
      {upload_body(kavun::base64_encode("<html>not audio</html>")).dump(), token_, 415,
       "Unsupported file type: send MP3, M4A, MP4, WAV, OGG, FLAC or WebM audio"},
      {"[1,2]", token_, 400, "Request body must be a JSON object"},
      {json{{"filename", "x.mp3"}}.dump(), token_, 400, ""},
      // The body is read as it arrives: a broken object is refused however far it got.
      {R"({"filename":"x.mp3","audio_base64":"SUQz")", token_, 400,
       "Request body is not valid JSON"},
      {R"({"audio_base64":"SUQz","filename":"x.mp3",})", token_, 400,
       "Request body is not valid JSON"},
      {R"({"audio_base64":"SUQz","filename":"x.mp3"} x)", token_, 400,
       "Request body is not valid JSON"},
      {R"({"audio_base64":"SUQz","filename":tru})", token_, 400, "Request body is not valid JSON"},
      {R"({"audio_base64":"SUQz","audio_base64":"SUQz","filename":"x.mp3"})", token_, 400,
       "Member \"audio_base64\" is given more than once"},
      {R"({"audio_base64":12,"filename":"x.mp3"})", token_, 400,
       "Member \"audio_base64\" must be a string"},
      {R"({"audio_base64":"SUQz","filename":7})", token_, 400,
       "Member \"filename\" must be a string"},
  };
  for (const auto& c : cases) {
    auto result = c.token.empty()
                      ? http.Post("/api/v1/music/upload-local", c.body, "application/json")
                      : http.Post("/api/v1/music/upload-local", ServiceHarness::bearer(c.token),
                                  c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.detail;
    // The object without audio_base64 has no fixed wording here; it must only carry some detail.
    if (!c.detail.empty())
      EXPECT_EQ(detail_of(result), c.detail);
    else
      EXPECT_FALSE(detail_of(result).empty()) << result->body;
  }
  // Nothing refused was stored.
  EXPECT_FALSE(std::filesystem::exists(service().media_dir() / "uploads"));
}

TEST_P(MusicApiTest, OtherRoutesKeepTheGeneralBodyLimit) {
  auto http = service().client();
  // 131072 bytes of name plus JSON punctuation: the playlist route refuses this with 413, while
  // the upload route read bodies above 65540 characters.
  const std::string big(128 * 1024, 'x');
  auto result = http.Post("/api/music/playlists", ServiceHarness::bearer(token_),
                          json{{"name", big}}.dump(), "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
}

// EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// Trending is asked without a token.
json page(httplib::Client& http, const std::string& query) {
  auto result = http.Get("/api/v1/trending/music?" + query);
  EXPECT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  return json::parse(result->body);
}

TEST_P(MusicApiTest, TrendingPagesThroughTheListInBothLanguages) {
  auto http = service().client();
  for (const std::string language : {"vi", "en"}) {
    const auto all = page(http, "lang=" + language + "&limit=30&offset=0");
    ASSERT_EQ(all["items"].size(), 3U) << language;
    for (const auto& item : all["items"]) {
      for (const char* member : {"youtube_id", "title", "channel", "source_tag", "youtube_url"}) {
        EXPECT_TRUE(item[member].is_string()) << member;
      }
      EXPECT_TRUE(item["view_count"].is_number());
    }
    // The language's own titles come first.
    const auto first = all["items"][0]["youtube_id"];
    // For "vi", the Vietnamese-titled track abcDEF12345 must lead; for "en", it must not.
    EXPECT_EQ(first == "abcDEF12345", language == "vi");

    const auto one = page(http, "lang=" + language + "&limit=1&offset=1");
    ASSERT_EQ(one["items"].size(), 1U);
    // The one-item page at offset 1 equals the second item of the full page, so pages are slices
    // of one stable order.
    EXPECT_EQ(one["items"][0], all["items"][1]);
    // An offset past the end gives status 200 with an empty items array.
    EXPECT_TRUE(page(http, "lang=" + language + "&limit=30&offset=30")["items"].empty());
  }
}

TEST_P(MusicApiTest, TrendingRefusesUnknownLanguageAndBadNumbers) {
  auto http = service().client();
  // "fr" is not an accepted language, -1 is not a valid limit and "x" is not a number. Each must
  // give 400 with a detail.
  for (const char* query :
       {"lang=fr&limit=30&offset=0", "lang=vi&limit=-1&offset=0", "lang=vi&limit=30&offset=x"}) {
    auto result = http.Get(std::string("/api/v1/trending/music?") + query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << query;
    EXPECT_FALSE(detail_of(result).empty());
  }
}

// Trending over a seed list read at start.
class MusicTrendingFile : public ApiTest {
 protected:
  // Left empty so that nothing is started here; each test calls start with its own trending file.
  void SetUp() override {}  // each test starts the service with its own seed
};

TEST_P(MusicTrendingFile, SeedItemsComeFirstForTheirLanguage) {
  const TempFolder folder;
  const auto seed = folder.path() / "trending-seed.json";
  // The vi item gives view_count as a formatted string and the en item as a number, both in one
  // seed file.
  write_file(seed, json{{"vi",
                         {{{"youtube_id", "viVIDEO0001"},
                           {"title", "Bài Một"},
                           {"channel", "Kênh"},
                           {"view_count", "1,234,567"}}}},
                        {"en",
                         {{{"youtube_id", "enVIDEO0001"},
                           {"title", "Song One"},
                           {"channel", "Channel"},
                           {"view_count", 999}}}}}
                       .dump());
  // No emulator here: the trending route is called without a token.
  start({.adjust = [&](Settings& s) { s.trending_file = seed.string(); }});
  if (!running()) return;
  auto http = service().client();
  EXPECT_EQ(page(http, "lang=vi&limit=30&offset=0")["items"][0]["youtube_id"], "viVIDEO0001");
  const auto en = page(http, "lang=en&limit=30&offset=0");
  // No channel is published in this suite, so the seed item is the only English entry.
  ASSERT_EQ(en["items"].size(), 1U);
  // The watch address is built from youtube_id.
  EXPECT_EQ(en["items"][0]["youtube_url"], "https://www.youtube.com/watch?v=enVIDEO0001");
}

KAVUN_ON_BOTH_BACKENDS(MusicApiTest);
KAVUN_ON_BOTH_BACKENDS(MusicTrendingFile);

}  // namespace
}  // namespace kavun::services::testing
