/*
 * Makes the PKCE verifier, its challenge and the sign-in state with libsodium. Random bytes come
 * from its secure source, the challenge uses SHA-256, and all text uses URL-safe base64 without
 * padding.
 */
#include "auth/pkce.hpp"

#include <sodium.h>

#include <array>

namespace kavun::auth {
namespace {

constexpr size_t kVerifierBytes = 64;
constexpr size_t kStateBytes = 32;

std::string base64url(const unsigned char* bytes, size_t length) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // ENCODED_LEN includes a terminating zero byte, so the text is cut at the first zero after
  // encoding. For example, 32 bytes need 44 bytes of room and keep 43 characters.
  std::string text(sodium_base64_ENCODED_LEN(length, kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, kVariant);
  text.resize(text.find('\0'));
  return text;
}

}  // namespace

std::string pkce_challenge(const std::string& verifier) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  return base64url(digest.data(), digest.size());
}

Result<PkcePair> generate_pkce_pair() {
  // sodium_init must succeed before randombytes_buf is used. It returns a negative value only on
  // failure, and calling it again is allowed.
  if (sodium_init() < 0) return fail("the secure random source is unavailable");
  std::array<unsigned char, kVerifierBytes> random{};
  randombytes_buf(random.data(), random.size());
  std::string verifier = base64url(random.data(), random.size());
  // The raw bytes are wiped once they are encoded. The verifier text returned still holds the same
  // secret.
  sodium_memzero(random.data(), random.size());
  std::string challenge = pkce_challenge(verifier);
  return PkcePair{std::move(verifier), std::move(challenge)};
}

Result<std::string> generate_sign_in_state() {
  if (sodium_init() < 0) return fail("the secure random source is unavailable");
  std::array<unsigned char, kStateBytes> random{};
  randombytes_buf(random.data(), random.size());
  return base64url(random.data(), random.size());
}

}  // namespace kavun::auth
