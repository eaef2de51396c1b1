#pragma once
// Percent-encoding of URL parts and form values; decoded texts are read as UTF-8.
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace kavun {

// Decodes %XX escapes, then reads the bytes as UTF-8: every byte sequence that is not valid
// UTF-8 becomes U+FFFD. A "%" not followed by two hex digits stays as it is.
std::string percent_decode_lossy(std::string_view text);

// Decodes %XX escapes into raw bytes, without any UTF-8 check.
std::string percent_decode_bytes(std::string_view text);

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - _ . ~) as %XX.
std::string percent_encode_component(std::string_view text);

// application/x-www-form-urlencoded form of one value: letters, digits and "*-._" stay, a blank
// becomes "+", every other byte becomes %XX.
std::string form_encode(std::string_view text);

}  // namespace kavun
