/*
 * Parses minisign public-key and signature files, each wrapped in an outer Base64 layer, and
 * verifies Ed25519 signatures with libsodium. The parsers strip that layer, split the text into
 * lines, decode the inner Base64 lines and check their sizes and algorithm tags. Verification
 * first compares key ids. It then checks the detached signature over the bytes, or over their
 * BLAKE2b hash, and finally the global signature over the signature followed by the trusted
 * comment. verify_file also computes the SHA-256 of exactly the bytes it read.
 */
#include "updates/minisign.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include <sodium.h>

namespace kavun::updates {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Chunk size used when streaming a prehashed file: 64 KiB.
constexpr std::size_t kFileChunk = 64 * 1024;

bool sodium_ready() {
  // The function-local static runs sodium_init once. A failure is kept, and every later call
  // returns it as well.
  static const bool ready = sodium_init() >= 0;  // idempotent and thread-safe in libsodium
  return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Every 4 Base64 characters decode to at most 3 bytes, and 3 more are added as margin. For
  // example, 56 characters get 42 + 3 = 45 bytes.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Whitespace inside the text is skipped. end must reach the end of the text, so trailing
  // non-Base64 characters fail the decode.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Handles CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The decoded file behind an outer Base64 layer, as lines.
Result<std::vector<std::string>> decode_file(std::string_view base64_of_file, const char* what) {
  const auto file = decode_base64(base64_of_file);
  if (!file) return fail(std::string("the ") + what + " is not valid Base64");
  return lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

}  // namespace

Result<PublicKey> PublicKey::from_base64_file(std::string_view base64_of_file) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  auto lines = decode_file(base64_of_file, "public key");
  if (!lines) return fail(lines.error());
  // A public-key file is exactly two lines: the comment and the key.
  if (lines->size() != 2 || !(*lines)[0].starts_with(kUntrustedPrefix)) {
    return fail("the public key is not a minisign public-key file");
  }
  const auto raw = decode_base64((*lines)[1]);
  // 42 bytes = the 2-byte "Ed" tag + the 8-byte key id + the 32-byte key.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail("the public key is not a minisign Ed25519 key");
  }
  PublicKey key;
  // The offsets 2 and 10 follow that layout.
  std::copy_n(raw->begin() + 2, 8, key.id_.begin());
  std::copy_n(raw->begin() + 10, 32, key.key_.begin());
  return key;
}

Result<Signature> Signature::from_base64_file(std::string_view base64_of_file) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  auto lines = decode_file(base64_of_file, "signature");
  if (!lines) return fail(lines.error());
  // A signature file has exactly four lines: untrusted comment, signature, trusted comment, global
  // signature.
  if (lines->size() != 4 || !(*lines)[0].starts_with(kUntrustedPrefix) ||
      !(*lines)[2].starts_with(kTrustedPrefix)) {
    return fail("the signature is not a minisign signature file");
  }
  const auto raw = decode_base64((*lines)[1]);
  // 74 bytes = the 2-byte tag + the 8-byte key id + the 64-byte signature. Both "Ed" and "ED" are
  // accepted.
  if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D')) {
    return fail("the signature uses an unknown minisign format");
  }
  const auto global = decode_base64((*lines)[3]);
  if (!global || global->size() != 64) return fail("the trusted comment signature is malformed");
  Signature signature;
  signature.prehashed_ = (*raw)[1] == 'D';
  std::copy_n(raw->begin() + 2, 8, signature.key_id_.begin());
  std::copy_n(raw->begin() + 10, 64, signature.signature_.begin());
  // Keeps the text after the prefix. This exact text is what the global signature covers.
  signature.trusted_comment_ = (*lines)[2].substr(kTrustedPrefix.size());
  std::copy_n(global->begin(), 64, signature.global_signature_.begin());
  return signature;
}

Status<> Signature::verify_digest(const PublicKey& key, const std::uint8_t* data,
                                  std::size_t size) const {
  // A key id mismatch fails before any cryptographic check runs.
  if (key_id_ != key.id()) {
    return fail("the signature was made with a different key than the configured public key");
  }
  if (crypto_sign_verify_detached(signature_.data(), data, size, key.key().data()) != 0) {
    return fail("the signature does not match the package");
  }
  // The trusted comment is signed together with the file signature, so it cannot be swapped.
  std::vector<std::uint8_t> global_message(signature_.begin(), signature_.end());
  // The message for the global signature is the 64 signature bytes followed by the comment's
  // bytes.
  global_message.insert(global_message.end(), trusted_comment_.begin(), trusted_comment_.end());
  if (crypto_sign_verify_detached(global_signature_.data(), global_message.data(),
                                  global_message.size(), key.key().data()) != 0) {
    return fail("the trusted comment's signature does not match");
  }
  return Done{};
}

Status<> Signature::verify(const PublicKey& key, std::string_view message) const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  // An "Ed" signature covers the raw bytes. An "ED" signature covers their BLAKE2b hash of
  // crypto_generichash_BYTES_MAX bytes.
  if (!prehashed_) return verify_digest(key, bytes, message.size());
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), bytes, message.size(), nullptr, 0);
  return verify_digest(key, hash.data(), hash.size());
}

Result<std::string> Signature::verify_file(const PublicKey& key,
                                           const std::filesystem::path& file) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot read the downloaded package");
  crypto_hash_sha256_state sha256;
  crypto_hash_sha256_init(&sha256);
  Status<> verified = Done{};
  if (!prehashed_) {
    // For "Ed" the whole file is read into memory, because the signature covers the raw bytes. The
    // SHA-256 is taken over that same string.
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return fail("cannot read the downloaded package");
    crypto_hash_sha256_update(&sha256, reinterpret_cast<const std::uint8_t*>(content.data()),
                              content.size());
    verified = verify(key, content);
  } else {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(kFileChunk);
    // read fails on the last, partial chunk, but gcount is still above zero, so that piece is
    // hashed too. The loop ends when a read returns nothing.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
      const auto length = static_cast<unsigned long long>(in.gcount());
      crypto_generichash_update(&state, bytes, length);
      crypto_hash_sha256_update(&sha256, bytes, length);
    }
    // bad() marks a real read error, as opposed to reaching the end of the file.
    if (in.bad()) return fail("cannot read the downloaded package");
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    verified = verify_digest(key, hash.data(), hash.size());
  }
  // A digest is returned only for a package whose signature checked out.
  if (!verified) return fail(verified.error());
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&sha256, digest.data());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  // The 32 digest bytes become 64 hex characters plus the terminating NUL.
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data());
}

}  // namespace kavun::updates
