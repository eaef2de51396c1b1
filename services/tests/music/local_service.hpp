#pragma once
// One kavun-services instance inside the test: a temporary folder with its SQLite file and
// media folder, a free loopback port, Auth emulator tokens for any uid, and an HTTP client.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/service.hpp"

namespace kavun::services::testing {

class LocalService {
 public:
  // adjust may change the settings before the service starts.
  explicit LocalService(const std::function<void(Settings&)>& adjust = {});
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  const std::filesystem::path& media_dir() const { return media_dir_; }
  int port() const { return port_; }
  httplib::Client client() const;

  // An unsigned emulator ID token for the project "demo-kavun".
  static std::string token_for(const std::string& uid);
  static httplib::Headers bearer(const std::string& token);

  // Creates a playlist holding the tracks and publishes it as a community channel.
  void publish_channel(const std::string& token, const nlohmann::json& tracks) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path media_dir_;
  std::unique_ptr<Service> service_;
  std::thread thread_;
  int port_ = 0;
};

// Writes bytes to a file, creating its folders.
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kavun::services::testing
