// kill -9 of the real program in the middle of a burst of writes, then a restart over the
// same storage: every write that was answered with success is still there.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/service_harness.hpp"
#include "support/service_process.hpp"

namespace kavun::services::testing {
namespace {

using Json = nlohmann::json;

constexpr int kWriters = 8;
constexpr int kMaxWritesPerWriter = 300;
// Of each kind (playlist tracks, play reports): the kill comes only after this many of both
// were answered with success, so the "nothing lost" half always has writes to look for.
constexpr std::size_t kAcknowledgedBeforeKill = 75;

class CrashRestart : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    database_ = std::make_unique<TestDatabase>(GetParam());
    if (!database_->missing_prerequisite().empty()) {
      GTEST_SKIP() << database_->missing_prerequisite();
    }
    ASSERT_EQ(database_->failure(), "");
    keys_ = std::make_unique<KeyServer>(Json{{tokens_.kid(), tokens_.certificate_pem()}});
  }

  std::unique_ptr<ServiceProcess> start(int port) {
    auto process = std::make_unique<ServiceProcess>(
        std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port), "--database",
                                 database_->location(), "--firebase-project", kProject,
                                 "--firebase-keys-url", keys_->url(),
                                 // thousands of play reports from this one address
                                 "--played-per-minute", "0"},
        (folder_.path() / "service.log").string());
    EXPECT_TRUE(process->wait_ready(port)) << "the service did not start";
    return process;
  }

  static Answer call(int port, const std::string& method, const std::string& path,
                     const std::string& token, const Json& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    if (method == "GET") return answer_of(client.Get(path.c_str(), headers));
    return answer_of(client.Post(path.c_str(), headers, body.dump(), "application/json"));
  }

  TempFolder folder_;
  TokenFactory tokens_;
  std::unique_ptr<KeyServer> keys_;
  std::unique_ptr<TestDatabase> database_;
};

TEST_P(CrashRestart, EveryAcknowledgedWriteSurvivesKillNine) {
  const std::string token = tokens_.for_user("crash-user");
  int port = free_port();
  auto process = start(port);
  const auto created = call(port, "POST", "/api/music/playlists", token, {{"name", "Burst"}});
  ASSERT_EQ(created.status, 201) << created.text;
  const std::string playlist = created.body["data"]["id"];

  std::mutex mutex;
  std::set<std::string> acked_tracks, acked_plays;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kMaxWritesPerWriter && !stop; ++i) {
        const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
        const bool track_write = i % 2 == 0;
        const auto answer =
            track_write ? call(port, "POST", "/api/music/playlists/" + playlist + "/tracks", token,
                               {{"track", {{"id", id}, {"title", id}, {"audioUrl", "yt:" + id}}}})
                        : call(port, "POST", "/api/music/track-played", "", {{"trackId", id}});
        if (answer.status != 200) continue;  // refused or cut off by the kill: not acknowledged
        const std::lock_guard lock(mutex);
        (track_write ? acked_tracks : acked_plays).insert(id);
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::size_t tracks_before_kill = 0;
  std::size_t plays_before_kill = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      const std::lock_guard lock(mutex);
      tracks_before_kill = acked_tracks.size();
      plays_before_kill = acked_plays.size();
    }
    if (std::min(tracks_before_kill, plays_before_kill) >= kAcknowledgedBeforeKill) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  process->kill_hard();  // writers are mid-request here
  stop = true;
  for (auto& writer : writers) writer.join();
  // Both halves below need acknowledged writes, and the kill must land inside the burst.
  ASSERT_GE(tracks_before_kill, kAcknowledgedBeforeKill) << "track writes acknowledged before kill";
  ASSERT_GE(plays_before_kill, kAcknowledgedBeforeKill) << "play reports acknowledged before kill";
  ASSERT_LT(acked_tracks.size() + acked_plays.size(),
            static_cast<std::size_t>(kWriters * kMaxWritesPerWriter))
      << "every write was done before the kill";

  port = free_port();
  process = start(port);
  const auto list = call(port, "GET", "/api/music/playlists", token, {});
  ASSERT_EQ(list.status, 200) << list.text;
  std::set<std::string> stored;
  for (const auto& track : list.body["data"][0]["tracks"]) stored.insert(track["id"]);
  for (const auto& id : acked_tracks) EXPECT_EQ(stored.count(id), 1U) << "lost track " << id;

  std::vector<std::string> plays(acked_plays.begin(), acked_plays.end());
  for (std::size_t start_at = 0; start_at < plays.size(); start_at += 100) {
    std::string ids;
    for (std::size_t i = start_at; i < std::min(plays.size(), start_at + 100); ++i) {
      ids += (ids.empty() ? "" : "%2C") + plays[i];
    }
    const auto counts = call(port, "GET", "/api/music/track-plays?ids=" + ids, "", {});
    ASSERT_EQ(counts.status, 200) << counts.text;
    // Looked up by the ids sent: an id missing from the answer is a lost play too.
    const auto& data = counts.body["data"];
    for (std::size_t i = start_at; i < std::min(plays.size(), start_at + 100); ++i) {
      EXPECT_EQ(data.value(plays[i], 0), 1) << "lost play of " << plays[i];
    }
  }
  process->stop();
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashRestart,
                         ::testing::Values(Backend::sqlite, Backend::postgres),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace kavun::services::testing
