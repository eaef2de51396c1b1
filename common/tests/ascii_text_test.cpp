/*
 * Checks ascii_lower and trim_blanks against literal cases.
 */
#include "common/ascii_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavun {
namespace {

TEST(AsciiText, LowerCaseTouchesAsciiLettersOnly) {
  EXPECT_EQ(ascii_lower("HTTP://Example.COM/Path-09_~"), "http://example.com/path-09_~");
  EXPECT_EQ(ascii_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // ÉTÉ keeps its É
  EXPECT_EQ(ascii_lower(""), "");
}

TEST(AsciiText, TrimsTheNamedBlanksAtBothEnds) {
  struct Case {
    std::string text;
    std::string blanks;
    std::string trimmed;
  };
  // Each case names its own blanks: with only a space, a leading tab stays, and blanks inside the
  // text are always kept.
  const std::vector<Case> cases = {
      {" \tgzip ;q=1\t ", " \t", "gzip ;q=1"},
      {"   ", " \t", ""},
      {"", " \t", ""},
      {"\t0-4 ", " ", "\t0-4"},
      {"\r\n name \f\v", " \t\r\n\f\v", "name"},
      {"a b", " ", "a b"},
  };
  // Streaming the text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(trim_blanks(c.text, c.blanks), c.trimmed) << c.text;
  EXPECT_EQ(trim_blanks(" \tx\t "), "x");  // HTTP's blanks by default
}

}  // namespace
}  // namespace kavun
