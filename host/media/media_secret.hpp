#pragma once
// The per-launch secret that the loopback media route's paths start with: other programs on
// the machine can reach 127.0.0.1 too, but cannot guess this.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kavun::media {

// 32 random bytes as 64 lowercase hex digits.
Result<std::string> make_media_secret();

// Compares in time independent of where the texts differ.
bool secret_matches(std::string_view given, std::string_view expected);

}  // namespace kavun::media
