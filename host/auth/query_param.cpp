/*
 * Pulls query parameters out of the raw request head the browser sends to the loopback listener.
 * extract_query_param takes the first line through first_request_line and splits it at white
 * space, using split_white_space and white_space_length. It then picks the target's query with
 * query_of, scans its &-separated pieces, percent-decodes the first match and keeps it only if it
 * is valid UTF-8.
 */
#include "auth/query_param.hpp"

#include <cstdint>
#include <vector>

#include "common/percent_encoding.hpp"
#include "common/utf8.hpp"

namespace kavun::auth {
namespace {

// Length of the UTF-8 white-space character at `at` (Unicode White_Space property), or 0.
size_t white_space_length(std::string_view text, size_t at) {
  // Bytes past the end read as 0, which matches no byte tested below, so a truncated sequence at
  // the end is not white space.
  const auto byte = [&](size_t k) {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
  };
  const unsigned char lead = byte(0);
  // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
  if (lead == ' ' || (lead >= '\t' && lead <= '\r')) return 1;
  if (lead == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (lead == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;    // U+1680
  if (lead == 0xE2 && byte(1) == 0x80) {
    const unsigned char last = byte(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF) return 3;
  }
  if (lead == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (lead == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  return 0;
}

// The pieces of `text` between runs of white space, without empty ones.
std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  size_t at = 0;
  while (at < text.size()) {
    // A run of white space closes the current piece. Because start is moved to at, adjacent runs
    // add no empty pieces.
    if (const size_t length = white_space_length(text, at); length > 0) {
      if (at > start) pieces.push_back(text.substr(start, at - start));
      at += length;
      start = at;
    } else {
      ++at;
    }
  }
  // The text after the last white space becomes the final piece.
  if (at > start) pieces.push_back(text.substr(start, at - start));
  return pieces;
}

// The query of the request target: between the first and the second "?".
std::optional<std::string_view> query_of(std::string_view target) {
  const size_t first = target.find('?');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = target.substr(first + 1);
  // Without a second "?" the find gives npos and substr keeps the rest. For example, /cb?code=a?b
  // gives the query code=a.
  return rest.substr(0, rest.find('?'));
}

}  // namespace

std::optional<std::string> first_request_line(std::string_view request) {
  if (request.empty()) return std::nullopt;
  std::string_view line = request.substr(0, request.find('\n'));
  // The carriage return is dropped only when a line feed was found, which shows as a line shorter
  // than the request. For "GET /\r" with no line feed, the \r stays.
  if (!line.empty() && line.back() == '\r' && line.size() < request.size()) line.remove_suffix(1);
  return std::string(line);
}

std::optional<std::string> extract_query_param(std::string_view request, std::string_view name) {
  const auto line = first_request_line(request);
  if (!line) return std::nullopt;
  const auto pieces = split_white_space(*line);
  // A line holding only a method has no target. For "GET /?code=4%2F0&state=x HTTP/1.1" the target
  // is /?code=4%2F0&state=x.
  if (pieces.size() < 2) return std::nullopt;
  const auto query = query_of(pieces[1]);
  if (!query) return std::nullopt;

  size_t start = 0;
  // Using <= makes the loop visit a trailing empty piece after a final "&". Once end reaches the
  // size, start passes it and the loop ends.
  while (start <= query->size()) {
    size_t end = query->find('&', start);
    if (end == std::string_view::npos) end = query->size();
    const std::string_view piece = query->substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    // The name must match exactly up to the first "="; for example, the piece code=4%2F0 matches
    // name code and decodes to 4/0.
    if (equals == std::string_view::npos || piece.substr(0, equals) != name) continue;
    std::string value = percent_decode_bytes(piece.substr(equals + 1));
    // Invalid UTF-8 still counts as present, so the caller can tell an unusable value from a
    // missing one.
    if (!is_valid_utf8(value)) value.clear();
    return value;
  }
  return std::nullopt;
}

}  // namespace kavun::auth
