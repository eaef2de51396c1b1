/*
 * Checks a request's line and headers before any route sees them, then builds the Request from
 * them. parse_request_head feeds raw bytes to Beast's parser under the head-size limit and passes
 * the parsed header to read_request_head. That function refuses in a fixed order: an overlong
 * address (414), too many or too long header lines (431), a non-numeric Content-Length, a missing
 * or unknown Host (400 or 421), a target not starting with '/', then a path or query that is not
 * UTF-8. host_name strips the port so that Host matching ignores it.
 */
#include "core/request_head.hpp"

#include <algorithm>
#include <cctype>

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

#include "common/percent_encoding.hpp"
#include "common/utf8.hpp"

namespace kavun::services::http {
namespace {

namespace beast_http = boost::beast::http;

Refusal refuse(int status, std::string text) { return Refusal{status, std::move(text)}; }

// An empty value counts as not a number, and so do signs and spaces, so each of them is refused.
bool digits_only(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Each byte goes through unsigned char so that bytes above 127 never reach tolower as negative
// values.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// A name that host_name emptied (a malformed bracketed value) is refused before the list is looked
// at, so even "*" does not let it through.
bool host_allowed(std::string_view host, const std::vector<std::string>& allowed) {
  const auto name = lower(host_name(host));
  if (name.empty()) return false;
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& entry) {
    return entry == "*" || lower(entry) == name;
  });
}

}  // namespace

// For example, "example.org:8080" gives "example.org", "[::1]:8787" gives "[::1]", and "[::1" or
// "[::1]x" gives an empty name.
std::string host_name(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return {};
    const auto rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return {};
    return std::string(host.substr(0, close + 1));
  }
  // Without a colon, rfind returns npos and substr keeps the whole text.
  return std::string(host.substr(0, host.rfind(':')));
}

Result<Request, Refusal> read_request_head(const beast_http::request_header<>& head,
                                           const HeadLimits& limits) {
  const auto target = head.target();
  // The 10 bytes roughly cover the separators and the version. With line_bytes 8192 and GET, a
  // target of 8179 bytes passes and one of 8180 is refused.
  if (target.size() + head.method_string().size() + 10 > limits.line_bytes) {
    return fail(refuse(414, "Request address is too long"));
  }
  std::size_t count = 0;
  for (const auto& field : head) {
    // The count is tested before the length, so the 101st header line is refused under the default
    // limit even when it is short.
    if (++count > limits.headers) return fail(refuse(431, "Request headers are too large"));
    // The 4 extra bytes cover ": " and the line's CRLF.
    if (field.name_string().size() + field.value().size() + 4 > limits.line_bytes) {
      return fail(refuse(431, "Request headers are too large"));
    }
  }
  // Every Content-Length field is checked, not just the first, so a repeated field with a bad
  // value is still refused.
  for (auto [first, last] = head.equal_range(beast_http::field::content_length); first != last;
       ++first) {
    if (!digits_only(first->value())) return fail(refuse(400, "Content-Length is not a number"));
  }
  // HTTP/1.1 requires a Host header. An HTTP/1.0 request may go without one, as a load
  // balancer's health check does; a browser (the page a renamed address would serve) always
  // names the host, so such a request is no way around the check of the names.
  const auto host = head.find(beast_http::field::host);
  if (host == head.end()) {
    if (head.version() >= 11) return fail(refuse(400, "Host header is missing"));
  } else if (!host_allowed(host->value(), limits.hosts)) {
    return fail(refuse(421, "Unknown host"));
  }
  if (target.empty() || target.front() != '/') return fail(refuse(400, "Bad request"));

  Request request;
  request.method = std::string(head.method_string());
  request.target = std::string(target);
  // The path is percent-decoded, while the query is handed raw to parse_params and target keeps
  // the address exactly as sent.
  const auto question = target.find('?');
  request.path = percent_decode_bytes(target.substr(0, question));
  if (question != std::string_view::npos)
    request.params = parse_params(target.substr(question + 1));
  // The routes and the storage take texts as UTF-8; PostgreSQL refuses anything else.
  if (!is_valid_utf8(request.path)) return fail(refuse(400, "Request path is not UTF-8"));
  for (const auto& [name, value] : request.params) {
    if (!is_valid_utf8(name) || !is_valid_utf8(value)) {
      return fail(refuse(400, "Query parameters must be UTF-8"));
    }
  }
  // Headers are copied only after every check has passed; repeated names each get their own entry
  // through emplace.
  for (const auto& field : head) {
    request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  return request;
}

Result<Request, Refusal> parse_request_head(std::string_view bytes, const HeadLimits& limits) {
  // With empty_body the parser goes no further than the head. eager(false) makes put return once
  // the header is done instead of also reading into a body.
  beast_http::request_parser<beast_http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.head_bytes));
  parser.eager(false);
  boost::beast::error_code error;
  std::size_t used = 0;
  // put may take fewer bytes than it is offered, so the loop feeds it again from where it stopped
  // until the head is done or the bytes run out.
  while (!parser.is_header_done() && used < bytes.size()) {
    const auto taken =
        parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    // need_more means the bytes ended in the middle of the head; the incomplete-head check below
    // answers that case.
    if (error == beast_http::error::need_more) break;
    if (error == beast_http::error::header_limit) {
      return fail(refuse(431, "Request headers are too large"));
    }
    if (error) return fail(refuse(400, "Bad request"));
    // Taking no bytes without an error is no progress, so the loop stops instead of spinning.
    if (taken == 0) break;
    used += taken;
  }
  if (!parser.is_header_done()) return fail(refuse(400, "Request head is incomplete"));
  return read_request_head(parser.get(), limits);
}

}  // namespace kavun::services::http
