#include "core/client_address.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include "core/json_input.hpp"

namespace kavun::services {

std::optional<std::string> address_key(const std::string& address) {
  if (address.empty()) return std::string(kLocalClient);
  // A proxy may bracket an IPv6 address.
  std::string bare = address;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
    bare = bare.substr(1, bare.size() - 2);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, bare.c_str(), &v4) == 1) {
    std::array<char, INET_ADDRSTRLEN> text{};
    inet_ntop(AF_INET, &v4, text.data(), text.size());
    return std::string(text.data());
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, bare.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], sizeof(v4));
    std::array<char, INET_ADDRSTRLEN> text{};
    inet_ntop(AF_INET, &v4, text.data(), text.size());
    return std::string(text.data());
  }
  for (std::size_t i = 8; i < 16; ++i) v6.s6_addr[i] = 0;
  std::array<char, INET6_ADDRSTRLEN> text{};
  inet_ntop(AF_INET6, &v6, text.data(), text.size());
  return std::string(text.data()) + "/64";
}

std::string client_address(const http::Request& request, const std::string& header) {
  const auto own = address_key(request.remote_addr).value_or(kLocalClient);
  const auto lines = header.empty() ? 0 : request.get_header_value_count(header);
  if (lines == 0) return own;
  // The proxy appends to what the client sent: only the last entry is the proxy's word.
  const auto value = request.get_header_value(header, lines - 1);
  const auto comma = value.rfind(',');
  const auto last = trim(comma == std::string::npos ? value : value.substr(comma + 1));
  if (last.empty()) return own;
  // Anything but an address (made-up text of any length) counts as the connection's own.
  return address_key(last).value_or(own);
}

}  // namespace kavun::services
