/*
 * Byte-wise ASCII helpers: trim_blanks answers a view into the caller's text, so that text must
 * outlive the result.
 */
#include "common/ascii_text.hpp"

namespace kavun {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view trim_blanks(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Empty or all-blank text gives an empty view before any npos arithmetic.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace kavun
