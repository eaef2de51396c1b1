/*
 * Holds two text helpers. first_characters cuts UTF-8 text by counting lead bytes, and
 * script_string_escape backslash-escapes the four characters that would break a single-quoted
 * script string.
 */
#include "auth/text.hpp"

namespace kavun::auth {

std::string first_characters(std::string_view text, size_t count) {
  size_t end = 0;
  // Each step takes one byte and then its continuation bytes. For example, "é1" with count 1 keeps
  // both bytes of é.
  for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

std::string script_string_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kavun::auth
