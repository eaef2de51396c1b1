#pragma once
// Standard base64 (RFC 4648 section 4) with "=" padding, read strictly: any other character,
// a wrong length or misplaced padding is refused.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::services::music {

std::optional<std::string> decode_base64(std::string_view text);

}  // namespace kavun::services::music
