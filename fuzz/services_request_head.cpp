// Request heads as the server reads them: Beast's parser with the server's limits, then the
// server's own checks (line and header sizes, Content-Length, Host, UTF-8 path and query).
// A head that passes is within every limit, names an allowed host (or is an HTTP/1.0 head
// without one) and has a plain decimal length; a head that fails is refused with a client error,
// never a crash.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "core/request_head.hpp"
#include "support/must_hold.hpp"

namespace {

using kavun::fuzz::must_hold;
namespace http = kavun::services::http;

// The request line: the first line that is not empty (a parser may skip empty lines before it).
std::string_view request_line(std::string_view bytes) {
  while (bytes.starts_with("\r\n")) bytes.remove_prefix(2);
  return bytes.substr(0, bytes.find("\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  http::HeadLimits limits;
  limits.line_bytes = 256;
  limits.head_bytes = 1024;
  limits.headers = 8;
  const auto request = http::parse_request_head(bytes, limits);
  if (!request) {
    const int status = request.error().status;
    must_hold(status >= 400 && status < 500, "a refused head answers a client error");
    return 0;
  }
  must_hold(request->headers.size() <= limits.headers, "at most the allowed header lines");
  for (const auto& [name, value] : request->headers) {
    must_hold(name.size() + value.size() + 4 <= limits.line_bytes, "no header line too long");
  }
  if (request->has_header("Host")) {
    auto name = http::host_name(request->get_header_value("Host"));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    must_hold(name == "localhost" || name == "127.0.0.1" || name == "[::1]",
              "an accepted head names an allowed host");
  } else {
    // A load balancer's health check speaks HTTP/1.0 without a host; HTTP/1.1 must name one.
    must_hold(request_line(bytes).ends_with(" HTTP/1.0"),
              "only an HTTP/1.0 head is accepted without a host");
  }
  for (std::size_t i = 0; i < request->get_header_value_count("Content-Length"); ++i) {
    for (const char c : request->get_header_value("Content-Length", i)) {
      must_hold(std::isdigit(static_cast<unsigned char>(c)) != 0, "Content-Length is digits only");
    }
  }
  must_hold(kavun::is_valid_utf8(request->path), "the path is UTF-8");
  for (const auto& [key, value] : request->params) {
    must_hold(kavun::is_valid_utf8(key) && kavun::is_valid_utf8(value), "the query is UTF-8");
  }
  must_hold(!request->path.empty() && request->target.front() == '/', "the target is a path");
  return 0;
}
