#pragma once
// Verification of minisign signatures with libsodium.
// A public key is the Base64 of a minisign public-key file (an "untrusted comment:" line, then
// the Base64 of "Ed" + 8-byte key id + 32-byte Ed25519 key). A signature is the Base64 of a
// minisign signature file: an untrusted comment, the Base64 of algorithm + key id + 64-byte
// signature ("Ed" signs the bytes, "ED" signs their BLAKE2b-512 hash), the "trusted comment:"
// line, and the Base64 of a signature over the file signature followed by the trusted comment.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kavun::updates {

using KeyId = std::array<std::uint8_t, 8>;

class PublicKey {
 public:
  static Result<PublicKey> from_base64_file(std::string_view base64_of_file);

  const KeyId& id() const { return id_; }
  const std::array<std::uint8_t, 32>& key() const { return key_; }

 private:
  KeyId id_{};
  std::array<std::uint8_t, 32> key_{};
};

class Signature {
 public:
  static Result<Signature> from_base64_file(std::string_view base64_of_file);

  bool prehashed() const { return prehashed_; }
  const KeyId& key_id() const { return key_id_; }
  const std::string& trusted_comment() const { return trusted_comment_; }

  // Checks the signature over `message` and the trusted comment's global signature.
  Status<> verify(const PublicKey& key, std::string_view message) const;
  // The same over a file's content; "ED" signatures stream the file through the hash. Answers
  // the SHA-256 (lower-case hex) of exactly the bytes that were verified, so a later step can
  // check that it holds those bytes and no others.
  Result<std::string> verify_file(const PublicKey& key, const std::filesystem::path& file) const;

 private:
  Status<> verify_digest(const PublicKey& key, const std::uint8_t* data, std::size_t size) const;

  bool prehashed_ = false;
  KeyId key_id_{};
  std::array<std::uint8_t, 64> signature_{};
  std::string trusted_comment_;
  std::array<std::uint8_t, 64> global_signature_{};
};

}  // namespace kavun::updates
