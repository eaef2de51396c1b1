/*
 * Tests UTF-8 validation against utf8_lossy: each text must come out of the lossy repair unchanged
 * exactly when it is valid.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavun {
namespace {

TEST(Utf8, ValidTextsAndTheirLossyFormsAgree) {
  // The invalid cases cover truncation, a bad continuation byte, a surrogate, an overlong form and
  // a code point beyond U+10FFFF.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"Nh\xE1\xBA\xA1"
       "c",
       true},                      // ạ
      {"\xF0\x9F\x8E\xB5", true},  // a four-byte character
      {"abc\xFF", false},
      {"\xC3", false},              // truncated
      {"\xC3\x28", false},          // bad continuation
      {"\xED\xA0\x80", false},      // surrogate
      {"\xC0\xAF", false},          // overlong
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_valid_utf8(text), valid) << text;
    EXPECT_EQ(utf8_lossy(text) == text, valid) << text;
  }
}

}  // namespace
}  // namespace kavun
