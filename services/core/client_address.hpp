#pragma once
// The address a request comes from, as a key for per-client limits.
#include <string>

#include <httplib.h>

namespace kavun::services {

// The connection's address or, when `header` is set (a proxy in front adds the client's
// address to it), the last comma-separated entry of the header's last line; the
// connection's address when there is none. IPv6 addresses are cut to their /64 network, the block
// one subscriber usually holds, so one client cannot count as many.
std::string client_address(const httplib::Request& request, const std::string& header);

}  // namespace kavun::services
