/*
 * Tests web_origin_of, which reduces an http or https URL to scheme, lower-case host and
 * non-default port, and gives nothing for other schemes, a non-numeric port or an empty host.
 */
#include "common/url_origin.hpp"

#include <gtest/gtest.h>

namespace kavun {
namespace {

TEST(WebOrigin, OfHttpAndHttpsAddressesOnly) {
  // User info before @ is dropped, and an IPv6 host keeps its brackets.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://localhost:3001", "http://localhost:3001"},
      {"http://localhost:3001/desktop-auth#x", "http://localhost:3001"},
      {"HTTPS://App.Example.com:443/path?q", "https://app.example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://user:pw@127.0.0.1:5173/", "http://127.0.0.1:5173"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://host:port/", std::nullopt},
      {"http:///nohost", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(web_origin_of(url), origin) << url;
}

}  // namespace
}  // namespace kavun
