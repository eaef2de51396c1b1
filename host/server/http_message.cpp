/*
 * Parses HTTP request heads and turns responses into the text sent back. parse_request_head splits
 * the request line into method, target and version and gathers the headers; header lookups ignore
 * case, and request_body_length accepts Content-Length only as plain digits. serialize_head writes
 * the status line, the headers, a Content-Length computed from whichever body is set and the
 * Connection choice; serialize_response adds an in-memory or shared body, while a file body is
 * left to the caller to stream.
 */
#include "server/http_message.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "common/ascii_text.hpp"

namespace kavun::server {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Header lines and values lose optional white space, and the request line a stray CR.
std::string_view trim(std::string_view text) { return trim_blanks(text, " \t\r"); }

// Only the reason phrase falls back; the status number written is always the one given.
std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    default:
      return "Internal Server Error";
  }
}

// The order matches what a connection sends: a file span wins over shared bytes, which win over
// the in-memory body.
uint64_t body_length(const HttpResponse& response) {
  if (response.file) return response.file->length;
  if (response.shared) return response.shared->bytes.size();
  return response.body.size();
}

}  // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // When a name repeats, the first header wins and later ones are ignored.
    if (iequals(key, name)) return value;
  }
  return std::nullopt;
}

std::string HttpRequest::path() const { return target.substr(0, target.find('?')); }

std::optional<HttpRequest> parse_request_head(std::string_view head) {
  HttpRequest request;
  size_t line_end = head.find('\n');
  std::string_view line = trim(head.substr(0, line_end));
  const size_t first_space = line.find(' ');
  const size_t last_space = line.rfind(' ');
  // At least two spaces are needed: "GET /" has a single space, so first and last match and the
  // line is rejected for lacking a version.
  if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
  request.method = line.substr(0, first_space);
  // Extra spaces around the target are trimmed, so "GET  /a  HTTP/1.1" gives the target "/a".
  request.target = trim(line.substr(first_space + 1, last_space - first_space - 1));
  request.version = line.substr(last_space + 1);
  if (request.target.empty() || !request.version.starts_with("HTTP/")) return std::nullopt;
  while (line_end != std::string_view::npos) {
    const size_t start = line_end + 1;
    line_end = head.find('\n', start);
    line =
        trim(head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start));
    // Blank lines, such as a trailing newline or a CR-only line, are skipped rather than ending
    // the head.
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return request;
}

std::optional<uint64_t> request_body_length(const HttpRequest& request) {
  const auto value = request.header("Content-Length");
  if (!value) return 0;
  // Only ASCII digits pass, so "+5" and "1 2" fail before parsing, and an empty value is refused
  // rather than read as 0.
  if (value->empty() || value->find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  uint64_t length = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  // A value too large for 64 bits fails here as out of range.
  if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return length;
}

std::string serialize_head(const HttpResponse& response, bool keep_alive) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                    std::string(reason(response.status)) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  if (response.status != 304) {
    out += "Content-Length: " + std::to_string(body_length(response)) + "\r\n";
  }
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return out;
}

std::string serialize_response(const HttpResponse& response, bool keep_alive) {
  auto out = serialize_head(response, keep_alive);
  // A file span adds nothing here; its bytes are sent after the head by whoever streams it.
  out += response.shared ? response.shared->bytes : std::string_view(response.body);
  return out;
}

}  // namespace kavun::server
