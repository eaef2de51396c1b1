// The UI server's request head (request line and headers, as read from the socket) and the
// percent-decoding of its path, as the bundle lookup does it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/percent_encoding.hpp"
#include "common/utf8.hpp"
#include "server/http_message.hpp"
#include "support/must_hold.hpp"
#include "support/utf8.hpp"

namespace {

using kavun::fuzz::must_hold;

// The head written back from a parsed request, in the form the parser reads.
std::string written_head(const kavun::server::HttpRequest& request) {
  // The head is rebuilt with single spaces and "\r\n" between header lines and no blank line at
  // the end, so the round trip below only holds if the parser accepts a head that stops after its
  // last header.
  std::string head = request.method + " " + request.target + " " + request.version;
  for (const auto& [name, value] : request.headers) head += "\r\n" + name + ": " + value;
  return head;
}

void check_request(const kavun::server::HttpRequest& request) {
  must_hold(!request.target.empty() && request.version.starts_with("HTTP/"),
            "an accepted request has a target and an HTTP version");
  // Parsing the rebuilt head must give back the same method, target, version and header list, in
  // the same order.
  const auto again = kavun::server::parse_request_head(written_head(request));
  must_hold(again.has_value(), "a parsed head written back parses again");
  must_hold(again->method == request.method && again->target == request.target &&
                again->version == request.version && again->headers == request.headers,
            "a parsed head written back parses to the same request");
  (void)kavun::server::request_body_length(request);
  must_hold(request.path().find('?') == std::string::npos, "the path holds no query");
}

void check_percent_decoding(std::string_view text) {
  // The lossy decoding must come out as UTF-8 whatever bytes the escapes produce, while the byte
  // decoding may hold any bytes.
  const std::string decoded = kavun::percent_decode_lossy(text);
  must_hold(kavun::fuzz::is_utf8(decoded), "a lossy decoding is valid UTF-8");
  const std::string bytes = kavun::percent_decode_bytes(text);
  must_hold(kavun::percent_decode_bytes(kavun::percent_encode_component(bytes)) == bytes,
            "encoding then decoding gives the bytes back");
  // Running the lossy conversion again on text that is already valid UTF-8 must change nothing.
  must_hold(kavun::utf8_lossy(decoded) == decoded, "a lossy decoding is its own fixed point");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto request = kavun::server::parse_request_head(input)) {
    check_request(*request);
    check_percent_decoding(request->path());
  }
  // The raw input is decoded too, so inputs the head parser refuses still reach the decoders.
  check_percent_decoding(input);
  return 0;
}
