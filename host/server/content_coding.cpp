#include "server/content_coding.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/ascii_text.hpp"

namespace kavun::server {
namespace {

// Whether a weight ("1", "0.5", "0.000", RFC 9110 section 12.4.2) is above zero. A malformed
// weight counts as zero, so a coding is never forced on a client that did not ask for it.
bool positive_weight(std::string_view value) {
  if (value.empty() || (value[0] != '0' && value[0] != '1')) return false;
  const std::string_view fraction = value.size() > 2 ? value.substr(2) : std::string_view();
  if (value.size() > 1 && (value[1] != '.' || value.size() > 5 ||
                           fraction.find_first_not_of("0123456789") != std::string_view::npos)) {
    return false;
  }
  const bool fraction_is_zero = fraction.find_first_not_of('0') == std::string_view::npos;
  return value[0] == '1' ? fraction_is_zero : !fraction_is_zero;
}

// The parameters after a coding ("q=0.5"); without a weight the coding is wanted.
bool wanted(std::string_view parameters) {
  for (size_t start = 0; start < parameters.size();) {
    const size_t end = std::min(parameters.find(';', start), parameters.size());
    const auto parameter = ascii_lower(trim_blanks(parameters.substr(start, end - start)));
    start = end + 1;
    if (parameter.starts_with("q=")) return positive_weight(std::string_view(parameter).substr(2));
  }
  return true;
}

}  // namespace

bool accepts_brotli(std::optional<std::string_view> accept_encoding) {
  if (!accept_encoding) return false;
  std::optional<bool> brotli;
  std::optional<bool> any;
  std::string_view rest = *accept_encoding;
  for (size_t start = 0; start <= rest.size();) {
    const size_t end = std::min(rest.find(',', start), rest.size());
    const std::string_view item = rest.substr(start, end - start);
    start = end + 1;
    const size_t semicolon = std::min(item.find(';'), item.size());
    const auto coding = ascii_lower(trim_blanks(item.substr(0, semicolon)));
    const bool allowed = wanted(item.substr(std::min(semicolon + 1, item.size())));
    if (coding == "br") brotli = allowed;
    if (coding == "*") any = allowed;
  }
  return brotli.value_or(any.value_or(false));
}

}  // namespace kavun::server
