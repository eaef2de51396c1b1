// Many clients at once: every acknowledged add, like and play is kept.
#include <atomic>
#include <set>
#include <thread>

#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

// An empty subclass gives this parameterized test its own suite name.
class Concurrency : public ApiTest {};

// 16 clients each add 8 tracks and report 8 plays, so 128 of each are expected, plus one like per
// client.
constexpr int kClients = 16;
constexpr int kTracksPerClient = 8;

TEST_P(Concurrency, SixteenClientsAddingLikingAndPlayingLoseNothing) {
  const auto playlist = create_playlist("Shared", alice_);
  ASSERT_FALSE(playlist.empty());
  service().post("/api/music/publish/" + playlist, {{"action", "publish"}}, alice_);
  // A token per client, each for a different user, so the 16 likes count separately instead of
  // collapsing into one.
  std::vector<std::string> tokens;
  for (int c = 0; c < kClients; ++c)
    tokens.push_back(service().token_for("user-" + std::to_string(c)));

  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // c is captured by value because the loop variable changes while the threads run; failures is
    // shared and atomic.
    clients.emplace_back([&, c] {
      for (int i = 0; i < kTracksPerClient; ++i) {
        const auto id = "c" + std::to_string(c) + "-" + std::to_string(i);
        // All adds go through alice's token, since only the owner may add tracks to her playlist.
        if (add_track(playlist, track(id), alice_).status != 200) ++failures;
        if (service().post("/api/music/track-played", {{"trackId", "hot"}}).status != 200)
          ++failures;
      }
      const auto liked = service().post("/api/music/channel-like",
                                        {{"channelId", playlist}, {"action", "like"}}, tokens[c]);
      if (liked.status != 200) ++failures;
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(failures.load(), 0);

  const auto list = service().get("/api/music/playlists", alice_);
  const auto& tracks = list.body["data"][0]["tracks"];
  EXPECT_EQ(tracks.size(), static_cast<std::size_t>(kClients * kTracksPerClient));
  std::set<std::string> ids;
  for (const auto& t : tracks) ids.insert(t["id"].get<std::string>());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kClients * kTracksPerClient));
  // Each client's own adds appear newest first.
  for (int c = 0; c < kClients; ++c) {
    // Starts at 8, above any index, so each of a client's ids met while walking the list must be
    // lower than the one before it, e.g. 7, 6, … 0.
    int last_seen = kTracksPerClient;
    for (const auto& t : tracks) {
      const std::string id = t["id"];
      const std::string prefix = "c" + std::to_string(c) + "-";
      // rfind at position 0 is a starts-with test; the dash in the prefix keeps "c1-" from
      // matching "c10-".
      if (id.rfind(prefix, 0) != 0) continue;
      const int n = std::stoi(id.substr(prefix.size()));
      EXPECT_LT(n, last_seen) << id;
      last_seen = n;
    }
  }
  const auto stats = service().get("/api/music/channel-stats?ids=" + playlist);
  // One like from each of the 16 users.
  EXPECT_EQ(stats.body["data"][playlist]["totalLikes"], kClients);
  const auto plays = service().get("/api/music/track-plays?ids=hot");
  // Every one of the 128 plays of "hot" must be counted.
  EXPECT_EQ(plays.body["data"]["hot"], kClients * kTracksPerClient);
}

KAVUN_ON_BOTH_BACKENDS(Concurrency);

}  // namespace
}  // namespace kavun::services::testing
