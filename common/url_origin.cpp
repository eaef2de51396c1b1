/*
 * Derives the web origin of a URL by slicing out scheme, authority, host and port as string views
 * and rebuilding them in lower case.
 */
#include "common/url_origin.hpp"

#include <algorithm>
#include <cctype>

#include "common/ascii_text.hpp"

namespace kavun {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::optional<std::string> web_origin_of(std::string_view url) {
  const size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = ascii_lower(url.substr(0, separator));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view authority = url.substr(separator + 3);
  // The authority ends at the first /, ? or #, and the host part starts after the last @.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // A colon splits off a port only after any closing bracket, so for "[::1]:8080" the last colon
  // follows "]" and gives 8080, while "[::1]" keeps its inner colons.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (!port.empty() && !all_digits(port)) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  const bool default_port =
      port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
  return scheme + "://" + ascii_lower(host) + (default_port ? "" : ":" + std::string(port));
}

}  // namespace kavun
