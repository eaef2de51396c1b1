// Requests refused from their head alone, before any body is read: signed routes without a
// valid token (uploads of many megabytes included), play reports that do not say they are
// JSON. And query texts that are not UTF-8, refused with 400 on both storage backends.
#include "support/api_fixture.hpp"
#include "support/raw_client.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A POST head declaring `length` body bytes, of which none is sent.
std::string head_only(const std::string& path, const std::string& headers, std::size_t length) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         headers + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class BeforeBody : public ApiTest {};

TEST_P(BeforeBody, SignedRoutesCheckTheTokenBeforeTheBody) {
  const struct {
    const char* path;
    std::size_t length;
    const char* error_member;
  } cases[] = {
      {"/api/v1/music/upload-local", 20'000'000, "detail"},
      {"/api/music/playlists", 60'000, "error"},
      {"/api/music/playlists/00000000-0000-4000-8000-000000000000/tracks", 60'000, "error"},
      {"/api/music/channel-like", 60'000, "error"},
      {"/api/music/report-channel", 60'000, "error"},
  };
  for (const auto& c : cases) {
    for (const std::string& authorization :
         {std::string(), std::string("Authorization: Bearer not-a-token\r\n")}) {
      SCOPED_TRACE(std::string(c.path) + " " + authorization);
      const auto started = Clock::now();
      RawClient client(service().port());
      client.send_text(head_only(c.path, authorization, c.length));
      const auto reply = client.read_reply(5s);
      EXPECT_EQ(status_of(reply), 401) << reply.substr(0, 300);
      EXPECT_NE(reply.find(std::string("\"") + c.error_member + "\""), std::string::npos);
      EXPECT_LT(Clock::now() - started, 2s) << "answered without waiting for the body";
    }
  }
}

TEST_P(BeforeBody, PlayReportsMustSayTheyAreJson) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) { settings.played_per_minute = 2; };
  start(options);
  auto client = service().client();
  const std::string body = R"({"trackId":"t1"})";
  // Types a page on another origin may send without asking first, and none at all.
  for (const char* type :
       {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x", ""}) {
    SCOPED_TRACE(type);
    auto answer = answer_of(client.Post("/api/music/track-played", body, type));
    EXPECT_EQ(answer.status, 415) << answer.text;
    EXPECT_EQ(answer.body["error"], "Content-Type must be application/json");
  }
  // The refused ones did not use up this address's allowance of two.
  EXPECT_EQ(answer_of(client.Post("/api/music/track-played", body, "application/json")).status,
            200);
  EXPECT_EQ(
      answer_of(client.Post("/api/music/track-played", body, "Application/JSON; charset=utf-8"))
          .status,
      200);
  EXPECT_EQ(answer_of(client.Post("/api/music/track-played", body, "application/json")).status,
            429);
}

TEST_P(BeforeBody, QueryTextsThatAreNotUtf8AreBadRequests) {
  for (const char* path :
       {"/api/music/track-plays?ids=%FF", "/api/music/track-plays?ids=t1,%C3%28",
        "/api/music/channel-stats?ids=%FF", "/api/music/public-channels?userId=%FF",
        "/api/music/channel-stats?ids=c1&userId=%ED%A0%80"}) {
    SCOPED_TRACE(path);
    const auto answer = service().get(path);
    EXPECT_EQ(answer.status, 400) << answer.text;
    EXPECT_EQ(answer.body["error"], "Query parameters must be UTF-8");
  }
  EXPECT_EQ(service().get("/api/v1/trending/music?lang=%FF").body["detail"],
            "Query parameters must be UTF-8");
  // The storage is untouched and still answers.
  const auto plays = service().get("/api/music/track-plays?ids=t1,nh%E1%BA%A1c");
  EXPECT_EQ(plays.status, 200) << plays.text;
}

KAVUN_ON_BOTH_BACKENDS(BeforeBody);

}  // namespace
}  // namespace kavun::services::testing
