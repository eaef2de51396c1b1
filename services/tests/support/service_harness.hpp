#pragma once
// Runs the service in this test process on a free loopback port, over a fresh database of
// the chosen backend, trusting the tokens of a local key endpoint. Requests go through a
// real HTTP client.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/service.hpp"
#include "support/test_database.hpp"
#include "support/token_factory.hpp"

namespace kavun::services::testing {

struct Answer {
  int status = 0;
  nlohmann::json body;  // null when the body is not JSON; members compare in any order
  std::string text;
};

class ServiceHarness {
 public:
  struct Options {
    bool emulator = false;
    std::size_t max_body_bytes = 64 * 1024;
    std::size_t workers = 16;
    // Further settings, changed before the service starts.
    std::function<void(Settings&)> adjust;
  };

  ServiceHarness(Backend backend, Options options);
  explicit ServiceHarness(Backend backend) : ServiceHarness(backend, Options{}) {}
  ~ServiceHarness();
  ServiceHarness(const ServiceHarness&) = delete;
  ServiceHarness& operator=(const ServiceHarness&) = delete;

  // Set when a prerequisite the test does not own is missing (no PostgreSQL on this
  // machine): the test skips, saying which.
  const std::string& missing_prerequisite() const { return missing_; }
  // Set when the service itself did not start (settings, trending file, routes, bind): a
  // failure of the program under test, so the test fails.
  const std::string& start_failure() const { return failure_; }
  // Empty when the service is running; otherwise why not.
  const std::string& unavailable() const { return missing_.empty() ? failure_ : missing_; }

  const TokenFactory& tokens() const { return tokens_; }
  std::string token_for(const std::string& uid) const { return tokens_.for_user(uid); }
  // An unsigned token as the Auth emulator issues them; taken only with Options.emulator.
  static std::string emulator_token_for(const std::string& uid) {
    return TokenFactory::unsigned_token(good_claims(uid));
  }
  int key_fetches() const { return keys_->fetches(); }
  int port() const { return port_; }
  // A folder of its own inside a temporary folder, so a test can put files beside it.
  const std::filesystem::path& media_dir() const { return media_dir_; }
  // A client of the running service, for requests that need headers of their own.
  httplib::Client client() const;
  static httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
  }

  // token empty: no Authorization header. body nullopt: no body.
  Answer request(const std::string& method, const std::string& path, const std::string& token,
                 const std::optional<std::string>& body = std::nullopt) const;
  Answer get(const std::string& path, const std::string& token = "") const {
    return request("GET", path, token);
  }
  Answer post(const std::string& path, const nlohmann::json& body,
              const std::string& token = "") const {
    return request("POST", path, token, body.dump());
  }

 private:
  TokenFactory tokens_;
  std::unique_ptr<KeyServer> keys_;
  std::unique_ptr<TestDatabase> database_;
  TempFolder media_;
  std::filesystem::path media_dir_;
  std::unique_ptr<Service> service_;
  std::thread thread_;
  int port_ = 0;
  std::string missing_;
  std::string failure_;
};

// Answer from an httplib result.
Answer answer_of(const httplib::Result& result);

}  // namespace kavun::services::testing
