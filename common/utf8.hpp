#pragma once
// UTF-8 checks and repair for texts that come from outside (file names, requests, variables).
#include <string>
#include <string_view>

namespace kavun {

// Replaces invalid UTF-8 sequences with U+FFFD (one per maximal invalid subpart).
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view text);

}  // namespace kavun
