#pragma once
#include <string>

namespace kavun::platform::linux_shell {

// "scheme://host[:port]" of a URL, with the scheme's default port left out; "" when the URL
// does not parse or has no host.
std::string origin_of(const std::string& url);

}  // namespace kavun::platform::linux_shell
