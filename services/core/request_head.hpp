#pragma once
// The checks a request's line and headers pass before anything else looks at them, and the
// Request built from them. Beast's parser bounds the head's total size; the per-line size, the
// number of header lines, a digits-only Content-Length, the Host name and UTF-8 in the path
// and query are checked here. parse_request_head() runs the server's parser settings over a
// text at once, for the fuzz target and the tests.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include "common/result.hpp"
#include "core/http_message.hpp"

namespace kavun::services::http {

struct HeadLimits {
  std::size_t line_bytes = 8 * 1024;
  std::size_t head_bytes = 64 * 1024;
  std::size_t headers = 100;
  // Names the Host header may carry, compared without case, any port; "*" takes all.
  std::vector<std::string> hosts = {"localhost", "127.0.0.1", "[::1]"};
};

// Why a request is refused: the status and the error text answered.
struct Refusal {
  int status = 400;
  std::string text;
};

// Checks a parsed head and builds the request from it (no body yet).
Result<Request, Refusal> read_request_head(const boost::beast::http::request_header<>& head,
                                           const HeadLimits& limits);

// The host name of a Host header value without its port ("[::1]" keeps its brackets).
std::string host_name(std::string_view host);

// Parses `bytes` as a request head with the server's parser limits, then checks it.
Result<Request, Refusal> parse_request_head(std::string_view bytes, const HeadLimits& limits);

}  // namespace kavun::services::http
