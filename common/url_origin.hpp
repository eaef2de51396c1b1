#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kavun {

// "scheme://host[:port]" of an http or https URL, scheme and host in lower case and the
// scheme's default port left out; nothing for any other URL or one without a host.
std::optional<std::string> web_origin_of(std::string_view url);

}  // namespace kavun
