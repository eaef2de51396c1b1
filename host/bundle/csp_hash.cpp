/*
 * Builds a content security policy hash source: the SHA-256 of the text in standard padded Base64,
 * wrapped as 'sha256-<hash>' with the single quotes the policy syntax requires.
 */
#include "bundle/csp_hash.hpp"

#include <sodium.h>

namespace kavun::bundle {

std::string csp_sha256_source(std::string_view content) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()),
                     content.size());
  char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + encoded + "'";
}

}  // namespace kavun::bundle
