#pragma once
#include <string>
#include <string_view>

namespace kavun {

// Decodes %XX escapes, then reads the bytes as UTF-8: every byte sequence that is not valid
// UTF-8 becomes U+FFFD. A "%" not followed by two hex digits stays as it is.
std::string percent_decode_lossy(std::string_view text);

// Decodes %XX escapes into raw bytes, without any UTF-8 check.
std::string percent_decode_bytes(std::string_view text);

// Replaces invalid UTF-8 sequences with U+FFFD (one per maximal invalid subpart).
std::string utf8_lossy(std::string_view bytes);

// Encodes every byte outside the unreserved set (A-Z a-z 0-9 - _ . ~) as %XX.
std::string percent_encode_component(std::string_view text);

}  // namespace kavun
