#pragma once
// Test ID tokens: an RSA key with a self-signed certificate, a local key endpoint that
// publishes it the way Google does (JSON map kid -> PEM, Cache-Control max-age), and
// tokens signed with it or left unsigned like the Auth emulator's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <nlohmann/json.hpp>

namespace kavun::services::testing {

inline constexpr const char* kProject = "kavun-test";

std::int64_t now_seconds();

// Claims of a valid token for uid in the test project.
nlohmann::json good_claims(const std::string& uid);

class TokenFactory {
 public:
  explicit TokenFactory(std::string kid = "test-key-1");
  ~TokenFactory();
  TokenFactory(const TokenFactory&) = delete;
  TokenFactory& operator=(const TokenFactory&) = delete;

  const std::string& kid() const { return kid_; }
  std::string certificate_pem() const;

  std::string signed_token(const nlohmann::json& claims) const;
  std::string signed_token_with_kid(const nlohmann::json& claims, const std::string& kid) const;
  std::string for_user(const std::string& uid) const { return signed_token(good_claims(uid)); }
  static std::string unsigned_token(const nlohmann::json& claims);

 private:
  std::string kid_;
  EVP_PKEY* key_ = nullptr;
  std::string certificate_;
};

// Serves the factories' certificates on 127.0.0.1 and counts the fetches.
class KeyServer {
 public:
  explicit KeyServer(const nlohmann::json& document, int max_age = 3600);
  ~KeyServer();
  KeyServer(const KeyServer&) = delete;
  KeyServer& operator=(const KeyServer&) = delete;

  std::string url() const;
  int fetches() const { return fetches_.load(); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> fetches_{0};
};

}  // namespace kavun::services::testing
