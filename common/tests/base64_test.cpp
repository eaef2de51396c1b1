#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kavun {
namespace {

struct Vector {
  std::string bytes;
  std::string standard;
  std::string url_safe;
};

// The test vectors of RFC 4648 section 10, plus bytes where the two alphabets differ.
const std::vector<Vector> kVectors = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xFB\xFF\xBF", "+/+/", "-_-_"},
    {std::string("\0\x10\x83", 3), "ABCD", "ABCD"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectorsInBothAlphabets) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(base64_encode(v.bytes), v.standard) << v.standard;
    EXPECT_EQ(base64_decode(v.standard), v.bytes) << v.standard;
    EXPECT_EQ(base64url_encode(v.bytes), v.url_safe) << v.url_safe;
    EXPECT_EQ(base64url_decode(v.url_safe), v.bytes) << v.url_safe;
  }
}

TEST(Base64, StandardDecodingIsStrict) {
  const std::vector<std::string> refused = {
      "Zg",   // no padding
      "Zm9",  // length not a multiple of four
      "not base64!",
      "QUJD=A==",  // padding in the middle
      "ab=c",      // padding before the last character
      "a===",      // more than two "="
      "====",
      "-_-_",  // the URL-safe alphabet
      "Zm9v\n",
  };
  for (const auto& text : refused) EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

TEST(Base64, UrlSafeDecodingToleratesPaddingOnly) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Zg==", "f"},           {"Zm8=", "fo"},
      {"Zm9vY", std::nullopt},  // one character over
      {"+/+/", std::nullopt},   // the standard alphabet
      {"Zm9v.", std::nullopt}, {"Zm=9v", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(base64url_decode(text), expected) << text;
}

}  // namespace
}  // namespace kavun
