/*
 * Implements the lookups and setters of Request and Response, plus query and form parsing. Header
 * names compare case-insensitively through strcasecmp, so has_header("content-type") finds
 * "Content-Type". set_content and set_file each clear the other's data, so a response carries
 * either a text body or a file window. parse_params splits on '&', then on the first '=', and
 * decodes each side.
 */
#include "core/http_message.hpp"

#include <strings.h>
#include <algorithm>

#include "common/percent_encoding.hpp"

namespace kavun::services::http {

bool HeaderLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool Request::has_header(std::string_view name) const {
  return headers.find(std::string(name)) != headers.end();
}

std::string Request::get_header_value(std::string_view name, std::size_t index) const {
  auto [first, last] = headers.equal_range(std::string(name));
  // Equal keys keep their insertion order, so index 1 gives the second value sent; an index past
  // the count returns "", which looks the same as a header whose value is empty.
  for (; first != last; ++first, index -= 1) {
    if (index == 0) return first->second;
  }
  return {};
}

std::size_t Request::get_header_value_count(std::string_view name) const {
  return headers.count(std::string(name));
}

bool Request::has_param(std::string_view name) const {
  return params.find(std::string(name)) != params.end();
}

std::string Request::get_param_value(std::string_view name) const {
  // For a name that repeats, this returns one of its values.
  const auto found = params.find(std::string(name));
  return found == params.end() ? std::string() : found->second;
}

bool Response::has_header(std::string_view name) const {
  return headers.find(std::string(name)) != headers.end();
}

void Response::set_header(const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

void Response::set_content(std::string content, const std::string& content_type) {
  body = std::move(content);
  // Clearing the file lets the text body take effect, since a set file replaces the body when the
  // reply is written.
  file.reset();
  set_header("Content-Type", content_type);
}

void Response::set_file(std::shared_ptr<FileWindow> window, const std::string& content_type) {
  body.clear();
  file = std::move(window);
  set_header("Content-Type", content_type);
}

void Response::set_redirect(const std::string& location) {
  // Overrides any status already set and leaves the body as it is.
  status = 302;
  set_header("Location", location);
}

namespace {

std::string form_decode(std::string_view text) {
  std::string plus_as_blank(text);
  // '+' becomes a blank before percent decoding, so an escaped plus survives: "a+b%2Bc" decodes to
  // "a b+c".
  std::replace(plus_as_blank.begin(), plus_as_blank.end(), '+', ' ');
  return percent_decode_bytes(plus_as_blank);
}

}  // namespace

Params parse_params(std::string_view text) {
  Params params;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const auto pair = text.substr(0, amp);
    // Without a further '&' the rest becomes empty, which ends the loop.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped.
    if (pair.empty()) continue;
    // Splitting at the first '=' keeps later ones in the value ("k=a=b" gives "a=b"), and a pair
    // without '=' gets an empty value.
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) {
      params.emplace(form_decode(pair), std::string());
    } else {
      params.emplace(form_decode(pair.substr(0, equals)), form_decode(pair.substr(equals + 1)));
    }
  }
  return params;
}

}  // namespace kavun::services::http
