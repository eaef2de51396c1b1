#pragma once
// Byte-wise text helpers for protocol and file-name texts, which are ASCII where it matters:
// other bytes (UTF-8 sequences among them) pass through unchanged, whatever the C locale says.
#include <string>
#include <string_view>

namespace kavun {

// A-Z become a-z.
std::string ascii_lower(std::string_view text);

// `text` without the bytes of `blanks` at either end. Each protocol names its own blanks
// (HTTP's optional white space is " \t").
std::string_view trim_blanks(std::string_view text, std::string_view blanks = " \t");

}  // namespace kavun
