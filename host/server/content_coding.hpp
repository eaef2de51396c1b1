#pragma once
#include <optional>
#include <string_view>

namespace kavun::server {

// Whether a request's Accept-Encoding value lets the answer be Brotli-compressed: "br" listed
// with a non-zero weight, or "*" with a non-zero weight when "br" is not listed. Without the
// header the plain bytes are sent.
bool accepts_brotli(std::optional<std::string_view> accept_encoding);

}  // namespace kavun::server
