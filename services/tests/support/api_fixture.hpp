#pragma once
// The fixture of the API suites: one running service per test over a fresh database, run
// once per backend (the test names end in /SQLite or /PostgreSQL), and two signed-in users.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/service_harness.hpp"

namespace kavun::services::testing {

class ApiTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { start(ServiceHarness::Options{}); }

  // Skips only when the backend's software is not installed; any failure of the service to
  // start fails the test. A test body that calls this goes on only while running().
  void start(ServiceHarness::Options options) {
    service_ = std::make_unique<ServiceHarness>(GetParam(), options);
    if (!service_->missing_prerequisite().empty()) {
      GTEST_SKIP() << service_->missing_prerequisite();
    }
    ASSERT_EQ(service_->start_failure(), "");
    alice_ = service_->token_for("alice-uid");
    bob_ = service_->token_for("bob-uid");
  }

  bool running() const { return service_ && service_->unavailable().empty(); }

  const ServiceHarness& service() const { return *service_; }

  // Creates a playlist and gives its id.
  std::string create_playlist(const std::string& name, const std::string& token) const {
    const auto answer = service_->post("/api/music/playlists", {{"name", name}}, token);
    EXPECT_EQ(answer.status, 201) << answer.text;
    return answer.body.is_object() ? answer.body["data"].value("id", "") : "";
  }

  Answer add_track(const std::string& playlist, const nlohmann::json& track,
                   const std::string& token) const {
    return service_->post("/api/music/playlists/" + playlist + "/tracks", {{"track", track}},
                          token);
  }

  static nlohmann::json track(const std::string& id) {
    return {{"id", id},           {"title", "Title " + id},
            {"artist", "Artist"}, {"audioUrl", "https://cdn.example/" + id + ".mp3"},
            {"durationSec", 120}, {"source", "jamendo"}};
  }

  std::unique_ptr<ServiceHarness> service_;
  std::string alice_;
  std::string bob_;
};

inline std::string backend_suffix(const ::testing::TestParamInfo<Backend>& info) {
  return backend_name(info.param);
}

}  // namespace kavun::services::testing

#define KAVUN_ON_BOTH_BACKENDS(suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                  \
                           ::testing::Values(::kavun::services::testing::Backend::sqlite,    \
                                             ::kavun::services::testing::Backend::postgres), \
                           ::kavun::services::testing::backend_suffix)
