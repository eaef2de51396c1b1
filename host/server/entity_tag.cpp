#include "server/entity_tag.hpp"

#include <algorithm>

namespace kavun::server {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool none_match_hits(std::string_view if_none_match, std::string_view tag) {
  const std::string_view value = trim(if_none_match);
  if (value == "*") return true;
  // Quoted tags hold no comma, so the list splits on commas.
  for (size_t start = 0; start < value.size();) {
    const size_t end = std::min(value.find(',', start), value.size());
    std::string_view item = trim(value.substr(start, end - start));
    start = end + 1;
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == tag) return true;
  }
  return false;
}

}  // namespace kavun::server
