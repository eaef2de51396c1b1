/*
 * Runs one service in-process for the music tests. The constructor builds settings for a fresh
 * temporary folder, lets adjust change them, binds a free loopback port and starts the run loop on
 * its own thread; the destructor stops it, joins that thread and deletes the folder. client()
 * talks to that port. token_for builds unsigned emulator ID tokens that bearer() puts into an
 * Authorization header. publish_channel drives the playlist routes in the order create, add
 * tracks, publish, asserting after each step.
 */
#include "local_service.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

#include "common/base64.hpp"

namespace kavun::services::testing {

LocalService::LocalService(const std::function<void(Settings&)>& adjust) {
  // The process id plus a random number keeps the folders of parallel processes, and of several
  // services in one process, apart.
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() /
            ("kavun-music-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  media_dir_ = folder_ / "media";
  std::filesystem::create_directories(media_dir_);
  Settings settings;
  settings.listen_port = 0;
  settings.database = (folder_ / "services.sqlite3").string();
  settings.media_dir = media_dir_.string();
  settings.media_base_url = "http://media.test/media";
  settings.firebase_project = "demo-kavun";
  settings.auth_emulator = true;
  settings.workers = 4;
  settings.max_body_bytes = 64 * 1024;
  settings.upload_max_bytes = 256 * 1024;
  // adjust runs after every default is set, so it can override any of them.
  if (adjust) adjust(settings);
  auto service = Service::create(settings);
  // The constructor cannot return an error, so setup failures throw with the step named.
  if (!service) throw std::runtime_error("service: " + service.error());
  service_ = std::move(*service);
  // listen_port 0 lets bind pick a free port, which is read back here for client().
  auto port = service_->bind();
  if (!port) throw std::runtime_error("bind: " + port.error());
  port_ = *port;
  // run() blocks until stop(), so it gets its own thread. The destructor must call stop() before
  // join(), or join would wait forever.
  thread_ = std::thread([this] { service_->run(); });
}

LocalService::~LocalService() {
  service_->stop();
  thread_.join();
  std::error_code ignored;
  // The error_code overload lets a failed cleanup pass silently instead of throwing from a
  // destructor.
  std::filesystem::remove_all(folder_, ignored);
}

httplib::Client LocalService::client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(20, 0);
  return client;
}

std::string LocalService::token_for(const std::string& uid) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The token is built entirely here, with alg "none" and an empty third part. Issuer and audience
  // name the project demo-kavun set in the constructor, and the token expires an hour after now.
  const nlohmann::json header{{"alg", "none"}, {"typ", "JWT"}};
  const nlohmann::json claims{{"iss", "https://securetoken.google.com/demo-kavun"},
                              {"aud", "demo-kavun"},
                              {"sub", uid},
                              {"user_id", uid},
                              {"iat", now - 10},
                              {"exp", now + 3600},
                              {"auth_time", now - 10}};
  return kavun::base64url_encode(header.dump()) + "." + kavun::base64url_encode(claims.dump()) +
         ".";
}

httplib::Headers LocalService::bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

void LocalService::publish_channel(const std::string& token, const nlohmann::json& tracks) const {
  auto http = client();
  auto created =
      http.Post("/api/music/playlists", bearer(token), R"({"name":"Mix"})", "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  const auto id = nlohmann::json::parse(created->body)["data"]["id"].get<std::string>();
  // Each track is posted as {"track": ...}. Any status below 300 is accepted, and the first
  // failure ends the helper.
  for (const auto& track : tracks) {
    auto added = http.Post("/api/music/playlists/" + id + "/tracks", bearer(token),
                           nlohmann::json{{"track", track}}.dump(), "application/json");
    ASSERT_TRUE(added);
    ASSERT_LT(added->status, 300) << added->body;
  }
  auto published = http.Post("/api/music/publish/" + id, bearer(token),
                             R"({"action":"publish","name":"Mix","description":"","genre":"pop"})",
                             "application/json");
  ASSERT_TRUE(published);
  ASSERT_LT(published->status, 300) << published->body;
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

}  // namespace kavun::services::testing
