/*
 * Hashes the bytes with OpenSSL's one-shot SHA256. It then writes each of the 32 digest bytes as
 * two lower-case hex digits, high half first, giving 64 characters.
 */
#include "media/sha256_hex.hpp"

#include <openssl/sha.h>

#include <array>

namespace kavun::services::media {

std::string sha256_hex(const std::string& bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  static const char* kHex = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : digest) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

}  // namespace kavun::services::media
