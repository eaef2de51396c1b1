// Minisign public keys and signatures as shipped in the build settings and in update
// manifests (Base64 of the files), then a verification with whatever was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/must_hold.hpp"
#include "updates/minisign.hpp"

namespace {

using kavun::fuzz::must_hold;
using kavun::updates::PublicKey;
using kavun::updates::Signature;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input as a key, as a signature, and split at its first NUL byte into key + signature.
  const auto split = input.find('\0');
  const std::string_view key_text = input.substr(0, split);
  const std::string_view signature_text =
      split == std::string_view::npos ? input : input.substr(split + 1);
  const auto key = PublicKey::from_base64_file(key_text);
  const auto signature = Signature::from_base64_file(signature_text);
  (void)PublicKey::from_base64_file(signature_text);
  (void)Signature::from_base64_file(key_text);
  if (signature) {
    must_hold(signature->trusted_comment().find('\n') == std::string_view::npos,
              "a trusted comment is one line");
  }
  if (key && signature) {
    // Random bytes never carry a valid Ed25519 signature over this message.
    const auto verified = signature->verify(*key, "the package bytes");
    must_hold(!verified.ok(), "a made-up signature does not verify");
  }
  return 0;
}
