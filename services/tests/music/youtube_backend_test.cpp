// Search and trending through the YouTube Data API backend, against a local stand-in of the
// API: the key travels with every request, and the answers keep the forms of the offline index.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "music/youtube_api.hpp"
#include "support/service_harness.hpp"

namespace kavun::services::testing {
namespace {

using nlohmann::json;

// The YouTube backend keeps nothing in storage, so one backend is enough.
ServiceHarness::Options youtube_options(const std::string& key, const std::string& base) {
  // key and base are captured by value because the callback is returned inside Options and run
  // after this function has returned.
  return {.emulator = true, .adjust = [key, base](Settings& s) {
            s.youtube_api_key = key;
            s.youtube_api_base = base;
          }};
}

// An HTTP server on a free loopback port that answers the search and videos routes with fixed
// data. Each route refuses any request whose key parameter is not "test-key".
class FakeYouTube {
 public:
  FakeYouTube() {
    server_.Get("/youtube/v3/search", [this](const httplib::Request& request,
                                             httplib::Response& response) {
      if (!keyed(request, response)) return;
      // Kept so the test can check the decoded query the backend sent.
      last_query_ = request.get_param_value("q");
      response.set_content(
          json{{"items",
                {{{"id", {{"videoId", "vidAAAA0001"}}},
                  {"snippet",
                   {{"title", "First"},
                    {"channelTitle", "Singer"},
                    {"thumbnails", {{"high", {{"url", "https://i.ytimg.com/vi/a/hq.jpg"}}}}}}}}}}}
              .dump(),
          "application/json");
    });
    server_.Get("/youtube/v3/videos", [this](const httplib::Request& request,
                                             httplib::Response& response) {
      if (!keyed(request, response)) return;
      if (request.get_param_value("chart") == "mostPopular") {
        ++popular_requests_;
        json items = json::array();
        for (int i = 0; i < 5; ++i) {
          // channelTitle echoes regionCode, so the trending answer shows which region each
          // language asked for.
          items.push_back({{"id", "pop" + std::to_string(i) + "VIDEO00"},
                           {"snippet",
                            {{"title", "Hit " + std::to_string(i)},
                             {"channelTitle", request.get_param_value("regionCode")}}},
                           {"statistics", {{"viewCount", "1234567"}}}});
        }
        response.set_content(json{{"items", items}}.dump(), "application/json");
        return;
      }
      // Any other videos request is the duration lookup after a search: PT3M25S is 3*60+25 = 205
      // seconds.
      response.set_content(
          json{{"items", {{{"id", "vidAAAA0001"}, {"contentDetails", {{"duration", "PT3M25S"}}}}}}}
              .dump(),
          "application/json");
    });
    // Binding before the listen thread starts makes port_, and so base(), valid as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeYouTube() {
    // stop comes first so that listen_after_bind returns; joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/youtube/v3"; }
  std::string last_query_;
  // Atomic because the server thread increments it while the test thread reads it.
  std::atomic<int> popular_requests_ = 0;

 private:
  // Answers 403 with an API-style error message, which the backend's detail quotes.
  bool keyed(const httplib::Request& request, httplib::Response& response) {
    if (request.get_param_value("key") == "test-key") return true;
    response.status = 403;
    response.set_content(R"({"error":{"message":"bad key"}})", "application/json");
    return false;
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

TEST(YouTubeBackend, SearchAndTrendingAnswerInTheServiceForms) {
  FakeYouTube youtube;
  const ServiceHarness service(Backend::sqlite, youtube_options("test-key", youtube.base()));
  ASSERT_EQ(service.unavailable(), "");
  auto http = service.client();
  // Non-ASCII letters and an encoded & must reach the API as one decoded q value.
  auto found = http.Get("/api/v1/music/search?q=s%C6%A1n%20t%C3%B9ng%20%26%20co&limit=10",
                        ServiceHarness::bearer(ServiceHarness::emulator_token_for("u")));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->status, 200) << found->body;
  EXPECT_EQ(youtube.last_query_, "sơn tùng & co");
  EXPECT_EQ(json::parse(found->body),
            json::parse(R"([{"youtube_id":"vidAAAA0001","title":"First","artist":"Singer",
                             "duration_sec":205,"thumbnail":"https://i.ytimg.com/vi/a/hq.jpg"}])"));

  // offset 2 with limit 2 picks Hit 2 and Hit 3 of the five. view_count arrives as the string
  // "1234567" and must come back as a number.
  for (const std::string language : {"vi", "en"}) {
    auto page = http.Get("/api/v1/trending/music?lang=" + language + "&limit=2&offset=2");
    ASSERT_TRUE(page);
    const auto body = json::parse(page->body);
    ASSERT_EQ(body["items"].size(), 2U);
    EXPECT_EQ(body["items"][0]["youtube_id"], "pop2VIDEO00");
    // vi maps to region VN, en to US.
    EXPECT_EQ(body["items"][0]["channel"], language == "vi" ? "VN" : "US");
    EXPECT_EQ(body["items"][0]["view_count"], 1234567);
    EXPECT_EQ(body["source"], "youtube");
  }
  // A second page of the same language comes from the kept list.
  ASSERT_TRUE(http.Get("/api/v1/trending/music?lang=vi&limit=2&offset=0"));
  // One fetch per language: the third request, vi again at offset 0, is answered from the list
  // kept after the first.
  EXPECT_EQ(youtube.popular_requests_, 2);
}

TEST(YouTubeBackend, RefusedKeyAnswersADetail) {
  FakeYouTube youtube;
  const ServiceHarness service(Backend::sqlite, youtube_options("wrong-key", youtube.base()));
  ASSERT_EQ(service.unavailable(), "");
  auto http = service.client();
  auto found = http.Get("/api/v1/music/search?q=x",
                        ServiceHarness::bearer(ServiceHarness::emulator_token_for("u")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, 502);
  EXPECT_EQ(json::parse(found->body)["detail"], "Search failed: YouTube answered 403: bad key");
  // The key must appear nowhere in the error body.
  EXPECT_EQ(found->body.find("wrong-key"), std::string::npos);
}

TEST(YouTubeBackend, KeyGoesOnlyToHttpsOrThisMachine) {
  // Plain http to another host is refused, since the key travels with each request; https and
  // loopback http are accepted.
  EXPECT_FALSE(music::YouTubeApi::create("http://api.example/youtube/v3", "k"));
  EXPECT_TRUE(music::YouTubeApi::create("https://www.googleapis.com/youtube/v3", "k"));
  EXPECT_TRUE(music::YouTubeApi::create("http://127.0.0.1:9/youtube/v3", "k"));
  // 1*3600 + 2*60 + 3 = 3723. Text that is not a duration of this form gives 0.
  EXPECT_EQ(music::iso_duration_seconds("PT1H2M3S"), 3723);
  EXPECT_EQ(music::iso_duration_seconds("PT45S"), 45);
  EXPECT_EQ(music::iso_duration_seconds("nonsense"), 0);
}

}  // namespace
}  // namespace kavun::services::testing
