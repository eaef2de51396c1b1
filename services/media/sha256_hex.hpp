#pragma once
// The SHA-256 of a text in lower-case hexadecimal: names uploads by their content and signs
// payloads sent to an object store.
#include <string>

namespace kavun::services::media {

std::string sha256_hex(const std::string& bytes);

}  // namespace kavun::services::media
