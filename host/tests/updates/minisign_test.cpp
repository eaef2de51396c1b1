/*
 * Checks signature verification against signatures made by the minisign program, once per form,
 * with a bool parameter choosing legacy or prehashed. Each test gets a fresh scratch folder, a key
 * pair and a package of just over 200000 bytes. A signature passes through
 * Signature::from_base64_file, takes its key from PublicKey::from_base64_file, and verify_file
 * checks it against the package. On success verify_file answers the hex SHA-256 digest of the
 * bytes it verified.
 */
#include "updates/minisign.hpp"

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program

// A parameter of true signs with minisign -l (legacy), and false gives the prehashed form.
class MinisignCheck : public ::testing::TestWithParam<bool> {
 protected:
  bool legacy() const { return GetParam(); }

  ScratchDir folder_;
  MinisignKey key_;
  // This is initialised after folder_ and key_ because members are built in declaration order, so
  // the package can be written into folder_.
  fs::path package_ = folder_.write("package.tar.gz", std::string(200000, 'k') + "payload");
};

TEST_P(MinisignCheck, AcceptsWhatMinisignSigned) {
  const auto signature = Signature::from_base64_file(key_.sign(package_, legacy()));
  ASSERT_TRUE(signature) << signature.error();
  // Only the legacy form is not prehashed.
  EXPECT_EQ(signature->prehashed(), !legacy());
  EXPECT_EQ(signature->trusted_comment(), "kavun test package");
  const auto key = PublicKey::from_base64_file(key_.public_base64());
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(signature->key_id(), key->id());
  const auto verified = signature->verify_file(*key, package_);
  ASSERT_TRUE(verified) << verified.error();
  // The in-memory check agrees with the file check on the same bytes.
  EXPECT_TRUE(signature->verify(*key, read_file(package_)));
  // The digest of the verified bytes, for checks after the package has moved.
  const std::string content = read_file(package_);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(content.data()),
                     content.size());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  // The success value is the lowercase hex of the SHA-256 digest, 64 characters. The array holds
  // 65 to leave room for the terminating zero.
  EXPECT_EQ(*verified, std::string(hex.data()));
}

TEST_P(MinisignCheck, RefusesAChangedPackage) {
  const auto signature = Signature::from_base64_file(key_.sign(package_, legacy()));
  const auto key = PublicKey::from_base64_file(key_.public_base64());
  // Appending one byte after signing is enough to make the signature fail.
  std::ofstream(package_, std::ios::app) << "!";
  const auto verified = signature->verify_file(*key, package_);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), "the signature does not match the package");
}

TEST_P(MinisignCheck, RefusesASignatureOfAnotherKey) {
  // The refusal comes from the key ID in the signature, which differs from the configured key's
  // ID.
  const MinisignKey other;
  const auto signature = Signature::from_base64_file(other.sign(package_, legacy()));
  const auto key = PublicKey::from_base64_file(key_.public_base64());
  const auto verified = signature->verify_file(*key, package_);
  ASSERT_FALSE(verified);
  EXPECT_NE(verified.error().find("different key"), std::string::npos) << verified.error();
}

// A changed trusted comment still parses, but the global signature over the comment fails.
TEST_P(MinisignCheck, RefusesAChangedTrustedComment) {
  const auto file = key_.sign(package_, legacy());
  // Decode, swap the trusted comment for another of the same length, encode again.
  std::string text;
  {
    std::vector<unsigned char> bytes(file.size());
    size_t length = 0;
    ASSERT_EQ(sodium_base642bin(bytes.data(), bytes.size(), file.data(), file.size(), nullptr,
                                &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    text.assign(reinterpret_cast<const char*>(bytes.data()), length);
  }
  const auto at = text.find("kavun test package");
  ASSERT_NE(at, std::string::npos);
  // Five characters are replaced with five, so the decoded file keeps its length and layout.
  text.replace(at, 5, "evil!");
  const auto signature = Signature::from_base64_file(base64_of(text));
  ASSERT_TRUE(signature) << signature.error();
  const auto verified =
      signature->verify_file(*PublicKey::from_base64_file(key_.public_base64()), package_);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), "the trusted comment's signature does not match");
}

INSTANTIATE_TEST_SUITE_P(Forms, MinisignCheck, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Legacy" : "Prehashed"; });

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  // The inputs are: empty, not Base64, a single line, and two lines whose key line is too short.
  // Both parsers refuse each one.
  for (const std::string bad :
       {std::string(), std::string("not base64!"), base64_of("one line only"),
        base64_of("untrusted comment: x\nRWQshort\n")}) {
    EXPECT_FALSE(PublicKey::from_base64_file(bad)) << bad;
    EXPECT_FALSE(Signature::from_base64_file(bad)) << bad;
  }
}

}  // namespace
}  // namespace kavun::updates
