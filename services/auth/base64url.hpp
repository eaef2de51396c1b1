#pragma once
// base64url (RFC 4648 section 5) without padding, as used by the three parts of a JWT.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::services::auth {

std::optional<std::string> base64url_decode(std::string_view text);
std::string base64url_encode(std::string_view bytes);

}  // namespace kavun::services::auth
