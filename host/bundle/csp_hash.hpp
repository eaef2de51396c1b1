#pragma once
#include <string>
#include <string_view>

namespace kavun::bundle {

// "'sha256-" + Base64(SHA-256(content)) + "'": a CSP source that allows exactly this script.
std::string csp_sha256_source(std::string_view content);

}  // namespace kavun::bundle
