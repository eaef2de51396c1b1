// Play reports stay open to everybody but bounded: ids must look like track ids, and each
// client address may report a set number of plays per minute.
#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

class PlayReports : public ApiTest {
 protected:
  void SetUp() override {
    ServiceHarness::Options options;
    options.adjust = [](Settings& settings) {
      settings.played_per_minute = 3;
      settings.client_address_header = "X-Forwarded-For";
    };
    start(options);
  }

  // A play report of `id` sent through a proxy that names the client `forwarded_for`.
  Answer played(const std::string& id, const std::string& forwarded_for) const {
    httplib::Client client("127.0.0.1", service().port());
    const httplib::Headers headers{{"X-Forwarded-For", forwarded_for}};
    return answer_of(client.Post("/api/music/track-played", headers, Json{{"trackId", id}}.dump(),
                                 "application/json"));
  }

  int plays_of(const std::string& id) const {
    return service().get("/api/music/track-plays?ids=" + id).body["data"][id];
  }
};

TEST_P(PlayReports, IdsMustLookLikeTrackIds) {
  const struct {
    std::string id;
    int status;
    const char* error;
  } cases[] = {
      {"1234567", 200, nullptr},
      {"yt_dQw4w9WgXcQ", 200, nullptr},
      {"local_lx2k9c1a_4f8zq", 200, nullptr},
      {"7301234567890123456", 200, nullptr},
      {"a/b#c?d", 200, nullptr},
      {std::string(128, 'x'), 200, nullptr},
      {std::string(129, 'x'), 400, "Member \"trackId\" must be at most 128 characters"},
      {"two words", 400,
       "Member \"trackId\" may hold only visible ASCII characters other than \",\""},
      {"b,c", 400, "Member \"trackId\" may hold only visible ASCII characters other than \",\""},
      {"tab\there", 400,
       "Member \"trackId\" may hold only visible ASCII characters other than \",\""},
      {"nhạc", 400, "Member \"trackId\" may hold only visible ASCII characters other than \",\""},
  };
  int address = 0;
  for (const auto& item : cases) {
    SCOPED_TRACE(item.id);
    // A new address each time, so the per-address limit stays out of the way.
    auto answer = played(item.id, "198.51.100." + std::to_string(++address));
    EXPECT_EQ(answer.status, item.status) << answer.text;
    if (item.error != nullptr) {
      EXPECT_EQ(answer.body["error"], item.error);
    }
  }
}

TEST_P(PlayReports, EachAddressReportsAFewPlaysAMinute) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(played("t1", "198.51.100.7").status, 200);
  auto refused = played("t1", "198.51.100.7");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["error"], "Too many play reports from this address");
  EXPECT_EQ(plays_of("t1"), 3);
  // Only the proxy's own last entry counts: a client cannot pose as another address.
  EXPECT_EQ(played("t1", "198.51.100.7, 203.0.113.5").status, 200);
  EXPECT_EQ(played("t1", "203.0.113.5, 198.51.100.7").status, 429);
  // Addresses of one IPv6 /64 network count together.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(played("t2", "2001:db8:1:2::" + std::to_string(i)).status, 200);
  EXPECT_EQ(played("t2", "2001:db8:1:2:ffff::9").status, 429);
  EXPECT_EQ(played("t2", "2001:db8:1:3::1").status, 200);
  EXPECT_EQ(plays_of("t2"), 4);
}

TEST_P(PlayReports, AnEntryThatIsNoAddressCountsAsTheConnection) {
  // Made-up texts of any length do not each get an allowance of their own: they all count as
  // the connection's address (here the test's own).
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(played("t3", "client-" + std::to_string(i) + std::string(2000, 'x')).status, 200);
  }
  EXPECT_EQ(played("t3", "not an address").status, 429);
  EXPECT_EQ(played("t3", "127.0.0.1").status, 429);
  // A bracketed IPv6 address is an address.
  EXPECT_EQ(played("t3", "[2001:db8:9::1]").status, 200);
}

KAVUN_ON_BOTH_BACKENDS(PlayReports);

}  // namespace
}  // namespace kavun::services::testing
