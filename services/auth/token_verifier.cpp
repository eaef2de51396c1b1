/*
 * Splits a token into its three dot-separated parts, decodes them, and accepts alg "none" only in
 * emulator mode with an empty signature. Otherwise it checks the RS256 signature over
 * "header.payload" with the key the KeyStore holds for the header's kid. The payload's claims are
 * checked only after that.
 */
#include "auth/token_verifier.hpp"

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "core/clock.hpp"

namespace kavun::services::auth {
namespace {

// Clocks of the issuer and of this machine may differ a little.
constexpr std::int64_t kClockSkewSeconds = 60;
// A sub longer than this many bytes is refused.
constexpr std::size_t kMaxUidLength = 128;

// Views into the caller's token. signed_text is "header.payload", the exact bytes the signature
// covers.
struct Parts {
  std::string_view header, payload, signature, signed_text;
};

// Needs exactly two dots. For "a.b.c", first is 1 and second is 3, so the payload is substr(2, 1)
// and signed_text is "a.b". Both "a.b" and "a.b.c.d" fail.
Result<Parts> split_token(std::string_view token) {
  const auto first = token.find('.');
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return fail("not a JWT");
  }
  return Parts{token.substr(0, first), token.substr(first + 1, second - first - 1),
               token.substr(second + 1), token.substr(0, second)};
}

// Hashes with SHA-256 and checks the signature against the key. Any result other than 1 counts as
// a failure.
Status<> verify_rs256(const PublicKey& key, std::string_view signed_text,
                      const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return fail("signature check could not start");
  }
  const int verified = EVP_DigestVerify(
      context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size());
  if (verified != 1) return fail("bad signature");
  return Done{};
}

bool is_integer(const nlohmann::json& value) {
  return value.is_number_integer() || value.is_number_unsigned();
}

}  // namespace

// The clock gives the current time in seconds and is used for every time check; create() passes
// now_seconds.
TokenVerifier::TokenVerifier(VerifierSettings settings, std::shared_ptr<KeyStore> keys, Clock clock)
    : settings_(std::move(settings)), keys_(std::move(keys)), clock_(std::move(clock)) {}

std::shared_ptr<TokenVerifier> TokenVerifier::create(VerifierSettings settings,
                                                     std::shared_ptr<KeyStore> keys) {
  return std::make_shared<TokenVerifier>(std::move(settings), std::move(keys), now_seconds);
}

// All three parts must decode before the header is read, so damage anywhere gives the same "not a
// JWT" message.
Result<std::string> TokenVerifier::verify(std::string_view token) const {
  auto parts = split_token(token);
  if (!parts) return fail(parts.error());
  const auto header_text = base64url_decode(parts->header);
  const auto payload_text = base64url_decode(parts->payload);
  const auto signature = base64url_decode(parts->signature);
  if (!header_text || !payload_text || !signature) return fail("not a JWT");
  const auto header = nlohmann::json::parse(*header_text, nullptr, false);
  if (!header.is_object() || !header.contains("alg") || !header["alg"].is_string()) {
    return fail("not a JWT");
  }
  const auto alg = header["alg"].get<std::string>();
  if (alg == "none") {
    // Only the Auth emulator issues unsigned tokens, and only emulator mode takes them.
    if (!settings_.emulator) return fail("unsigned token");
    // The token must end in a bare dot, with an empty third part.
    if (!signature->empty()) return fail("unsigned token carries a signature");
  } else if (alg == "RS256") {
    if (!header.contains("kid") || !header["kid"].is_string()) return fail("missing key id");
    // May wait for the store's first key fetch, or start an early refresh when the kid is unknown.
    auto key = keys_->key(header["kid"].get<std::string>());
    if (!key) return fail(key.error());
    if (auto verified = verify_rs256(*key, parts->signed_text, *signature); !verified) {
      return fail(verified.error());
    }
  } else {
    return fail("unsupported algorithm " + alg);
  }
  return check_claims(*payload_text);
}

Result<std::string> TokenVerifier::check_claims(const std::string& payload_text) const {
  const auto payload = nlohmann::json::parse(payload_text, nullptr, false);
  if (!payload.is_object()) return fail("not a JWT");
  // An absent or non-string claim reads as "", so it fails the issuer and audience comparisons and
  // the sub check.
  const auto text = [&](const char* name) {
    return payload.contains(name) && payload[name].is_string() ? payload[name].get<std::string>()
                                                               : std::string();
  };
  if (text("iss") != "https://securetoken.google.com/" + settings_.project) {
    return fail("wrong issuer");
  }
  if (text("aud") != settings_.project) return fail("wrong audience");
  const std::int64_t now = clock_();
  if (!payload.contains("exp") || !is_integer(payload["exp"])) return fail("missing expiry");
  // No clock skew applies here: a token whose exp equals now is already refused.
  if (payload["exp"].get<std::int64_t>() <= now) return fail("expired");
  if (!payload.contains("iat") || !is_integer(payload["iat"])) return fail("missing issue time");
  // Up to 60 s ahead is tolerated: with now = 1000, an iat of 1060 passes and 1061 fails.
  if (payload["iat"].get<std::int64_t>() > now + kClockSkewSeconds) {
    return fail("issued in the future");
  }
  // auth_time is optional. When present, it must be an integer and no further ahead than iat may
  // be.
  if (payload.contains("auth_time") &&
      (!is_integer(payload["auth_time"]) ||
       payload["auth_time"].get<std::int64_t>() > now + kClockSkewSeconds)) {
    return fail("signed in in the future");
  }
  const std::string uid = text("sub");
  if (uid.empty()) return fail("missing subject");
  if (uid.size() > kMaxUidLength) return fail("subject is too long");
  return uid;
}

}  // namespace kavun::services::auth
