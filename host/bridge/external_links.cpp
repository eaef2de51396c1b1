/*
 * Allows a link only when it begins with one of three fixed scheme prefixes.
 */
#include "bridge/external_links.hpp"

#include <array>

namespace kavun::bridge {

bool may_open_externally(std::string_view url) {
  constexpr std::array<std::string_view, 3> kSchemes = {"https://", "http://", "mailto:"};
  for (const auto scheme : kSchemes) {
    if (url.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace kavun::bridge
