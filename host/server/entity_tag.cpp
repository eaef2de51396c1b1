#include "server/entity_tag.hpp"

#include <algorithm>

#include "common/ascii_text.hpp"

namespace kavun::server {
bool none_match_hits(std::string_view if_none_match, std::string_view tag) {
  const std::string_view value = trim_blanks(if_none_match);
  if (value == "*") return true;
  // Quoted tags hold no comma, so the list splits on commas.
  for (size_t start = 0; start < value.size();) {
    const size_t end = std::min(value.find(',', start), value.size());
    std::string_view item = trim_blanks(value.substr(start, end - start));
    start = end + 1;
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == tag) return true;
  }
  return false;
}

}  // namespace kavun::server
