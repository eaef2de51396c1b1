#pragma once
// Small text helpers of the sign-in module.
#include <string>
#include <string_view>

namespace kavun::auth {

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string first_characters(std::string_view text, size_t count);

// `text` made safe inside a single-quoted script string: backslashes, quotes and line breaks
// are escaped. Ordinary addresses pass unchanged.
std::string script_string_escape(std::string_view text);

}  // namespace kavun::auth
