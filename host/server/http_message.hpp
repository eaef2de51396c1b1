#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavun::server {

struct HttpRequest {
  std::string method;
  std::string target;   // as sent, query included
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  // Null unless the server keeps bodies (see UiServerOptions); shared, so a handler can keep
  // a large one without copying it.
  std::shared_ptr<const std::string> body;

  // Case-insensitive header lookup.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // The target without its query string.
  [[nodiscard]] std::string path() const;
};

// Bytes of an open file sent as the body: the connection reads and writes them piece by
// piece, so a large media file never sits whole in memory.
struct FileSpan {
  std::shared_ptr<std::ifstream> file;
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Bytes kept elsewhere and sent as the body without a copy. `owner` keeps them alive; it is
// empty for bytes that live as long as the program (the embedded bundle).
struct SharedBody {
  std::shared_ptr<const void> owner;
  std::string_view bytes;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                                 // used when `file` and `shared` are empty
  std::optional<FileSpan> file = std::nullopt;      // a streamed body instead of `body`
  std::optional<SharedBody> shared = std::nullopt;  // shared bytes instead of `body`
};

// Parses the request line and headers (the text up to the blank line, without it).
std::optional<HttpRequest> parse_request_head(std::string_view head);

// The body length a request announces: 0 without a Content-Length header, the value when it is
// plain decimal digits that fit, and nothing for any other value ("-1", "+5", "0x10", "1 2").
std::optional<uint64_t> request_body_length(const HttpRequest& request);

// Status line, headers and Content-Length (of the file span, the shared bytes or the body),
// ending with the blank line. A 304 answer has no Content-Length: it would have to be the
// length of the body it stands for.
std::string serialize_head(const HttpResponse& response, bool keep_alive);

// The head followed by the body (in-memory or shared), ready to send.
std::string serialize_response(const HttpResponse& response, bool keep_alive);

}  // namespace kavun::server
