#pragma once
// Reading the browser's redirect request: its first line and its query parameters.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::auth {

// The text up to the first line feed, without one carriage return before it; nothing when
// the request is empty.
std::optional<std::string> first_request_line(std::string_view request);

// The value of query parameter `name` (case-sensitive) of the request target in the first
// line: the target is the second piece of the line split at runs of white space, the query
// the text between its first and second "?", the pieces split at "&". Pieces without "=" are
// skipped; the first match wins. "%XX" escapes are decoded ("+" stays "+", a "%" without two
// hex digits stays as it is); a value that does not decode to UTF-8 is present but empty.
std::optional<std::string> extract_query_param(std::string_view request, std::string_view name);

}  // namespace kavun::auth
