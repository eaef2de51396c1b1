// ID tokens from "Authorization: Bearer" headers: the split into header, payload and
// signature, their base64url decoding and the claim checks, through the reader the routes use.
// Tokens are read both in emulator mode (unsigned tokens reach the claim checks) and with a
// real RS256 key the input cannot sign with.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/rsa.h>
#include <nlohmann/json.hpp>

#include "auth/bearer_user.hpp"
#include "auth/token_verifier.hpp"
#include "common/base64.hpp"
#include "support/must_hold.hpp"

namespace {

namespace auth = kavun::services::auth;
using kavun::fuzz::must_hold;

constexpr std::int64_t kNow = 1'800'000'000;

std::shared_ptr<auth::KeyStore> one_key_store() {
  auth::PublicKey key(EVP_RSA_gen(2048), &EVP_PKEY_free);
  return std::make_shared<auth::KeyStore>(
      [key]() -> kavun::Result<auth::KeySet> {
        return auth::KeySet{{{"fuzz-key", key}}, 3600};
      },
      [] { return kNow; });
}

auth::TokenVerifier make_verifier(bool emulator) {
  static const auto keys = one_key_store();
  return auth::TokenVerifier({"demo-kavun", emulator}, keys, [] { return kNow; });
}

void check_base64url(std::string_view input) {
  const auto decoded = kavun::base64url_decode(kavun::base64url_encode(input));
  must_hold(decoded && *decoded == input, "encoding then decoding gives the bytes back");
  if (const auto bytes = kavun::base64url_decode(input)) {
    const auto again = kavun::base64url_decode(kavun::base64url_encode(*bytes));
    must_hold(again && *again == *bytes, "decoded bytes survive a second round trip");
  }
}

// The input as the payload of an unsigned emulator token: accepted exactly when its claims
// hold, and then the uid is its "sub".
void check_unsigned_payload(const auth::TokenVerifier& verifier, std::string_view payload) {
  const std::string token = kavun::base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." +
                            kavun::base64url_encode(payload) + ".";
  const auto uid = verifier.verify(token);
  if (!uid) return;
  const auto claims = nlohmann::json::parse(payload, nullptr, false);
  must_hold(claims.is_object() && claims.contains("sub") && claims["sub"] == *uid,
            "the uid of an accepted token is its sub claim");
  must_hold(!uid->empty() && uid->size() <= 128, "a uid is 1 to 128 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto emulator = make_verifier(true);
  static const auto production = make_verifier(false);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto from_emulator = auth::bearer_user(emulator, "Bearer " + std::string(input));
  if (from_emulator) must_hold(!from_emulator->empty(), "an accepted token names a user");
  const auto signed_user = auth::bearer_user(production, "Bearer " + std::string(input));
  must_hold(!signed_user.ok(), "a token the input made up is never signed by the real key");
  (void)auth::bearer_user(emulator, input);
  check_base64url(input);
  check_unsigned_payload(emulator, input);
  return 0;
}
