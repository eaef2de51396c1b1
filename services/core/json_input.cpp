/*
 * Turns a request body into a JSON object and reads string members out of it, returning each
 * failure as the text the client is answered with. trim and character_count serve the length
 * checks callers make on those texts.
 */
#include "core/json_input.hpp"

#include "common/ascii_text.hpp"
#include "core/bounded_json.hpp"

namespace kavun::services {

Result<Json> parse_json_object(std::string_view body) {
  auto parsed = parse_bounded_json<Json>(body);
  if (!parsed) {
    // Only the depth problem gets its own message naming kMaxJsonDepth; every other parse failure
    // is reported as invalid JSON.
    return fail(parsed.error() == JsonProblem::too_deep
                    ? "Request body is nested more than " + std::to_string(kMaxJsonDepth) +
                          " levels deep"
                    : std::string("Request body is not valid JSON"));
  }
  if (!parsed->is_object()) return fail("Request body must be a JSON object");
  return std::move(*parsed);
}

Result<std::string> required_text(const Json& object, const char* member) {
  const auto found = object.find(member);
  // A member set to null is reported as missing, the same as an absent one.
  if (found == object.end() || found->is_null()) {
    return fail("Missing member \"" + std::string(member) + "\"");
  }
  if (!found->is_string()) return fail("Member \"" + std::string(member) + "\" must be a string");
  return found->get<std::string>();
}

Result<std::optional<std::string>> optional_text(const Json& object, const char* member) {
  const auto found = object.find(member);
  if (found == object.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return fail("Member \"" + std::string(member) + "\" must be a string");
  return std::optional<std::string>{found->get<std::string>()};
}

std::string trim(std::string_view text) { return std::string(trim_blanks(text, " \t\r\n\f\v")); }

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx): "é" is two bytes but
    // counts as one. The bytes are not otherwise checked as UTF-8.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace kavun::services
