/*
 * Tests percent decoding, which turns %XX escapes into bytes and then replaces invalid UTF-8 with
 * U+FFFD, and two encoders: one for a path component that escapes every byte but the ASCII
 * unreserved ones, and one for form values.
 */
#include "common/percent_encoding.hpp"

#include <gtest/gtest.h>

namespace kavun {
namespace {

TEST(PercentDecoding, DecodesUtf8AndReplacesInvalidSequences) {
  // Malformed escapes such as a lone % or %zz stay as text, while an encoded slash and dots decode
  // to real ones, so the output can hold "/.." the input did not show.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/plain", "/plain"},
      {"/a%20b", "/a b"},
      {"/%E1%BA%A1", "/\xE1\xBA\xA1"},  // ạ
      {"/%FF", "/\xEF\xBF\xBD"},        // not UTF-8
      {"/%C3", "/\xEF\xBF\xBD"},        // truncated sequence
      {"/%C3%28", "/\xEF\xBF\xBD("},    // bad continuation keeps the next byte
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"/%E1%BAx", "/\xEF\xBF\xBDx"},  // maximal subpart becomes one U+FFFD
      {"/100%", "/100%"},
      {"/%zz%4", "/%zz%4"},
      {"%2F%2e%2E", "/.."},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(percent_decode_lossy(input), expected) << input;
  }
}

TEST(PercentEncoding, EncodesEverySlashAndReservedByte) {
  EXPECT_EQ(percent_encode_component("/home/an/Nhạc hay.mp3"),
            "%2Fhome%2Fan%2FNh%E1%BA%A1c%20hay.mp3");
  EXPECT_EQ(percent_decode_lossy(percent_encode_component("/a b/ç?#%")), "/a b/ç?#%");
}

TEST(PercentEncoding, EncodesAFormValue) {
  // A form value turns a space into + and escapes ~ too, unlike the component encoder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"4/0Ab c*-._~é", "4%2F0Ab+c*-._%7E%C3%A9"},
      {"a+b=c&d", "a%2Bb%3Dc%26d"},
      {"", ""},
  };
  for (const auto& [value, encoded] : cases) EXPECT_EQ(form_encode(value), encoded) << value;
}

TEST(PercentEncoding, KeepsOnlyAsciiUnreservedBytes) {
  EXPECT_EQ(percent_encode_component("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(percent_encode_component(std::string("\xE9\x00 +", 4)), "%E9%00%20%2B");
}

}  // namespace
}  // namespace kavun
