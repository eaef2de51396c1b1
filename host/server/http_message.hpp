#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavun::server {

struct HttpRequest {
  std::string method;
  std::string target;   // as sent, query included
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;

  // Case-insensitive header lookup.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // The target without its query string.
  [[nodiscard]] std::string path() const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Parses the request line and headers (the text up to the blank line, without it).
std::optional<HttpRequest> parse_request_head(std::string_view head);

// Status line, headers, Content-Length and body, ready to send.
std::string serialize_response(const HttpResponse& response, bool keep_alive);

}  // namespace kavun::server
