#pragma once
// Base64 in its two alphabets (RFC 4648): the standard one with "=" padding (section 4) and the
// URL-safe one without padding (section 5) that JWTs and PKCE use.
#include <optional>
#include <string>
#include <string_view>

namespace kavun {

std::string base64_encode(std::string_view bytes);

// Read strictly: only the standard alphabet, a length that is a multiple of four, and at most
// two "=" and only at the end.
std::optional<std::string> base64_decode(std::string_view text);

std::string base64url_encode(std::string_view bytes);

// Trailing "=" are tolerated (some encoders pad anyway); a character outside the URL-safe
// alphabet, or a length that leaves a single character over, is refused.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace kavun
