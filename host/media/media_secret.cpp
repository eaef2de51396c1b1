/*
 * Makes the per-launch secret from libsodium's random source as 64 hex digits and compares
 * candidates with sodium_memcmp; an empty expected secret matches nothing.
 */
#include "media/media_secret.hpp"

#include <sodium.h>

#include <array>

namespace kavun::media {

Result<std::string> make_media_secret() {
  if (sodium_init() < 0) return fail("the secure random source is unavailable");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // One extra byte leaves room for the NUL that sodium_bin2hex writes.
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  hex.pop_back();  // the terminating NUL
  return hex;
}

bool secret_matches(std::string_view given, std::string_view expected) {
  // The length is no secret: every secret has 64 digits.
  if (given.size() != expected.size() || expected.empty()) return false;
  return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace kavun::media
