// The music API over HTTP: search, upload and trending, with their failure answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "local_service.hpp"

namespace kavun::services::testing {
namespace {

using nlohmann::json;

json track(const std::string& id, const std::string& title, const std::string& artist) {
  return {{"id", "yt_" + id},       {"title", title},     {"artist", artist},
          {"audioUrl", "yt:" + id}, {"durationSec", 215}, {"source", "youtube"}};
}

std::string detail_of(const httplib::Result& result) {
  const auto body = json::parse(result->body, nullptr, false);
  return body.is_object() && body.contains("detail") ? body["detail"].get<std::string>() : "";
}

// An MP3-looking file: an ID3 header, then bytes of every value.
std::string mp3_bytes(std::size_t size) {
  std::string bytes = "ID3\x04";
  bytes.resize(4, '\0');
  for (std::size_t i = bytes.size(); i < size; ++i)
    bytes.push_back(static_cast<char>(i * 31 % 256));
  return bytes;
}

json upload_body(const std::string& encoded) {
  return {
      {"audio_base64", encoded}, {"filename", "song.mp3"}, {"title", "Song"},      {"artist", ""},
      {"duration_sec", 0},       {"cover_url", ""},        {"source_track_id", ""}};
}

class MusicApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.publish_channel(LocalService::token_for("alice"),
                             {track("dQw4w9WgXcQ", "Rock & Roll Night", "The Band"),
                              track("abcDEF12345", "Mưa Rơi", "Ca Sĩ"),
                              track("zzzYYY00000", "Quiet Morning", "Piano Trio")});
  }
  LocalService service_{[](Settings& s) { s.upload_max_bytes = 48 * 1024; }};
  const std::string token_ = LocalService::token_for("bob");
};

TEST_F(MusicApiTest, SearchFindsCommunityTracksByEveryEncodedWord) {
  auto http = service_.client();
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"rock%20%26%20roll", {"dQw4w9WgXcQ"}},
      {"%20%20the%20band%20", {"dQw4w9WgXcQ"}},
      {"m%C6%B0a", {"abcDEF12345"}},  // "mưa", percent-encoded UTF-8
      {"morning%20rock", {}},
  };
  for (const auto& c : cases) {
    auto result = http.Get("/api/v1/music/search?q=" + std::string(c.query) + "&limit=10&_t=17",
                           LocalService::bearer(token_));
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
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

TEST_F(MusicApiTest, SearchRefusesWithDetail) {
  auto http = service_.client();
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
    auto result =
        c.token.empty() ? http.Get(c.path) : http.Get(c.path, LocalService::bearer(c.token));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.path;
    EXPECT_EQ(detail_of(result), c.detail) << c.path;
  }
}

TEST_F(MusicApiTest, SearchHonoursTheLimit) {
  auto http = service_.client();
  auto result = http.Get("/api/v1/music/search?q=a&limit=2", LocalService::bearer(token_));
  ASSERT_TRUE(result);
  EXPECT_EQ(json::parse(result->body).size(), 2U);
}

TEST_F(MusicApiTest, UploadRoundTripGivesTheSameBytesAtThePublicUrl) {
  auto http = service_.client();
  const auto bytes = mp3_bytes(40000);
  auto result = http.Post("/api/v1/music/upload-local", LocalService::bearer(token_),
                          upload_body(kavun::base64_encode(bytes)).dump(), "application/json");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const auto url = json::parse(result->body)["public_url"].get<std::string>();
  const std::string base = "http://media.test/media/uploads/";
  ASSERT_EQ(url.rfind(base, 0), 0U) << url;
  EXPECT_EQ(url.substr(url.size() - 4), ".mp3");

  auto fetched = http.Get(url.substr(std::string("http://media.test").size()));
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, bytes);
  EXPECT_EQ(fetched->get_header_value("Content-Type"), "audio/mpeg");
  EXPECT_EQ(fetched->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");

  // The same bytes again land at the same address.
  auto again = http.Post("/api/v1/music/upload-local", LocalService::bearer(token_),
                         upload_body(kavun::base64_encode(bytes)).dump(), "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(json::parse(again->body)["public_url"], url);
}

TEST_F(MusicApiTest, UploadRefusesWithDetail) {
  auto http = service_.client();
  const auto limit = 48 * 1024;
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
  };
  for (const auto& c : cases) {
    auto result = c.token.empty()
                      ? http.Post("/api/v1/music/upload-local", c.body, "application/json")
                      : http.Post("/api/v1/music/upload-local", LocalService::bearer(c.token),
                                  c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.detail;
    if (!c.detail.empty())
      EXPECT_EQ(detail_of(result), c.detail);
    else
      EXPECT_FALSE(detail_of(result).empty()) << result->body;
  }
  // Nothing refused was stored.
  EXPECT_FALSE(std::filesystem::exists(service_.media_dir() / "uploads"));
}

TEST_F(MusicApiTest, OtherRoutesKeepTheGeneralBodyLimit) {
  auto http = service_.client();
  const std::string big(128 * 1024, 'x');
  auto result = http.Post("/api/music/playlists", LocalService::bearer(token_),
                          json{{"name", big}}.dump(), "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
}

json page(httplib::Client& http, const std::string& query) {
  auto result = http.Get("/api/v1/trending/music?" + query);
  EXPECT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  return json::parse(result->body);
}

TEST_F(MusicApiTest, TrendingPagesThroughTheListInBothLanguages) {
  auto http = service_.client();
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
    EXPECT_EQ(first == "abcDEF12345", language == "vi");

    const auto one = page(http, "lang=" + language + "&limit=1&offset=1");
    ASSERT_EQ(one["items"].size(), 1U);
    EXPECT_EQ(one["items"][0], all["items"][1]);
    EXPECT_TRUE(page(http, "lang=" + language + "&limit=30&offset=30")["items"].empty());
  }
}

TEST_F(MusicApiTest, TrendingRefusesUnknownLanguageAndBadNumbers) {
  auto http = service_.client();
  for (const char* query :
       {"lang=fr&limit=30&offset=0", "lang=vi&limit=-1&offset=0", "lang=vi&limit=30&offset=x"}) {
    auto result = http.Get(std::string("/api/v1/trending/music?") + query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << query;
    EXPECT_FALSE(detail_of(result).empty());
  }
}

TEST(MusicTrendingFile, SeedItemsComeFirstForTheirLanguage) {
  const auto seed = std::filesystem::temp_directory_path() / "kavun-trending-seed.json";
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
  LocalService service([&](Settings& s) { s.trending_file = seed.string(); });
  auto http = service.client();
  EXPECT_EQ(page(http, "lang=vi&limit=30&offset=0")["items"][0]["youtube_id"], "viVIDEO0001");
  const auto en = page(http, "lang=en&limit=30&offset=0");
  ASSERT_EQ(en["items"].size(), 1U);
  EXPECT_EQ(en["items"][0]["youtube_url"], "https://www.youtube.com/watch?v=enVIDEO0001");
  std::filesystem::remove(seed);
}

}  // namespace
}  // namespace kavun::services::testing
