/*
 * Checks may_open_externally: https, http and mailto links pass, while other schemes, upper-case
 * schemes, empty text and text with a leading space are refused.
 */
#include "bridge/external_links.hpp"

#include <gtest/gtest.h>

namespace kavun::bridge {
namespace {

TEST(ExternalLinks, OnlyWebPagesAndMailAddressesLeaveTheProgram) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://www.youtube.com/watch?v=x", true},
      {"http://localhost:3001/", true},
      {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"asset://localhost/%2Fhome", false},
      {"HTTPS://example.com", false},  // the web view hands over lower-case schemes
      {"", false},
      {" https://example.com", false},
  };
  // The URL is streamed with each failure so the failing case is named.
  for (const auto& c : cases) EXPECT_EQ(may_open_externally(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace kavun::bridge
