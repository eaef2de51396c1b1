#pragma once
// Checks a Firebase ID token and gives the user id (the token's `sub`). A token is accepted
// when it is signed with RS256 by one of the published keys (matched by `kid`), names the
// configured project as issuer ("https://securetoken.google.com/" + project) and audience,
// has not expired, was issued in the past, and carries a non-empty `sub`. In emulator mode,
// the Auth emulator's unsigned tokens (alg "none") pass the same claim checks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "auth/key_store.hpp"
#include "common/result.hpp"

namespace kavun::services::auth {

struct VerifierSettings {
  std::string project;
  bool emulator = false;
};

class TokenVerifier {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970

  TokenVerifier(VerifierSettings settings, std::shared_ptr<KeyStore> keys, Clock clock);
  static std::shared_ptr<TokenVerifier> create(VerifierSettings settings,
                                               std::shared_ptr<KeyStore> keys);

  bool configured() const { return !settings_.project.empty(); }

  // The uid, or why the token was refused.
  Result<std::string> verify(std::string_view token) const;

 private:
  Result<std::string> check_claims(const std::string& payload) const;

  VerifierSettings settings_;
  std::shared_ptr<KeyStore> keys_;
  Clock clock_;
};

}  // namespace kavun::services::auth
