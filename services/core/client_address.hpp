#pragma once
// The address a request comes from, as a key for per-client limits.
#include <optional>
#include <string>

#include "core/http_message.hpp"

namespace kavun::services {

// The key every Unix-socket peer shares: such peers have no address and are this machine.
inline constexpr const char* kLocalClient = "local";

// The connection's address or, when `header` is set (a proxy in front adds the client's
// address to it), the last comma-separated entry of the header's last line when that entry
// is an IPv4 or IPv6 address; the connection's address otherwise. IPv6 addresses are cut to
// their /64 network, the block one subscriber usually holds, so one client cannot count as
// many; a Unix-socket peer is kLocalClient.
std::string client_address(const http::Request& request, const std::string& header);

// An address as a limit key: IPv4 addresses unchanged, IPv6 ones as their /64 network
// ("prefix::/64"), an empty address (a Unix-socket peer) as kLocalClient; nothing for a text
// that is no address.
std::optional<std::string> address_key(const std::string& address);

}  // namespace kavun::services
