#include "common/loopback.hpp"

#include <arpa/inet.h>

#include <string>

namespace kavun {

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  // Brackets, as in a URL's authority, only ever hold an IPv6 address.
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  const std::string text(host);  // inet_pton reads a terminated string
  in_addr v4{};
  if (!bracketed && ::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return ::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace kavun
