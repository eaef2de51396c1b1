#include "common/loopback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavun {
namespace {

TEST(Loopback, OnlyLiteralLoopbackAddressesAndLocalhost) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"127.0.0.1", true},
      {"127.0.0.2", true},
      {"127.255.255.254", true},
      {"localhost", true},
      {"::1", true},
      {"[::1]", true},
      {"0:0:0:0:0:0:0:1", true},
      {"128.0.0.1", false},
      {"192.0.2.7", false},
      {"0.0.0.0", false},
      {"::", false},
      {"::ffff:127.0.0.1", false},  // an IPv4-mapped address is not the IPv6 loopback
      {"::ffff:10.0.0.1", false},
      {"127.1", false},  // inet_aton's short forms are not literal addresses here
      {"127.999.0.1", false},
      {"127.example", false},
      {"127.0.0.1.evil.example", false},
      {"localhost.example", false},
      {"LOCALHOST", false},
      {"[127.0.0.1]", false},  // brackets hold IPv6 addresses only
      {"[::1", false},
      {"", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(is_loopback_host(host), loopback) << host;
}

}  // namespace
}  // namespace kavun
