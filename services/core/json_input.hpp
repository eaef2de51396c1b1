#pragma once
// Reading request bodies and their members, with the error texts the APIs answer.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "core/reply.hpp"

namespace kavun::services {

// The body as a JSON object, or "Request body is not valid JSON" /
// "Request body is nested more than 32 levels deep" / "Request body must be a JSON object".
Result<Json> parse_json_object(std::string_view body);

// A member that must be present and a string.
Result<std::string> required_text(const Json& object, const char* member);

// A member that may be absent or null; when present it must be a string.
Result<std::optional<std::string>> optional_text(const Json& object, const char* member);

// Leading and trailing white space removed.
std::string trim(std::string_view text);

// Number of characters (UTF-8 code points) in a text.
std::size_t character_count(std::string_view text);

}  // namespace kavun::services
