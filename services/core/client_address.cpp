#include "core/client_address.hpp"

#include <arpa/inet.h>

#include <array>

#include "core/json_input.hpp"

namespace kavun::services {
namespace {

// The /64 network of an IPv6 address (written as "prefix::/64"); other texts unchanged.
std::string address_group(const std::string& address) {
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6)) {
    return address;
  }
  for (std::size_t i = 8; i < 16; ++i) v6.s6_addr[i] = 0;
  std::array<char, INET6_ADDRSTRLEN> text{};
  inet_ntop(AF_INET6, &v6, text.data(), text.size());
  return std::string(text.data()) + "/64";
}

}  // namespace

std::string client_address(const httplib::Request& request, const std::string& header) {
  std::string address = request.remote_addr;
  const auto lines = header.empty() ? 0 : request.get_header_value_count(header);
  if (lines > 0) {
    // The proxy appends to what the client sent: only the last entry is the proxy's word.
    const auto value = request.get_header_value(header, lines - 1);
    const auto comma = value.rfind(',');
    auto last = trim(comma == std::string::npos ? value : value.substr(comma + 1));
    if (!last.empty()) address = std::move(last);
  }
  return address_group(address);
}

}  // namespace kavun::services
