#include "media/served_ranges.hpp"

#include <algorithm>

namespace kavun::services::media {
namespace {

// The range as explicit inclusive bytes inside the file; nothing when it starts past the end.
// httplib writes "first-" as {first, -1} and "-suffix" as {-1, suffix}.
std::optional<httplib::Range> inside_file(const httplib::Range& range, std::uintmax_t size) {
  if (size == 0) return std::nullopt;
  const auto last_byte = static_cast<std::uintmax_t>(size - 1);
  if (range.first < 0) {
    if (range.second <= 0) return std::nullopt;
    const auto length = std::min(static_cast<std::uintmax_t>(range.second), size);
    return httplib::Range{static_cast<ssize_t>(size - length), static_cast<ssize_t>(last_byte)};
  }
  const auto first = static_cast<std::uintmax_t>(range.first);
  if (first > last_byte || (range.second >= 0 && range.second < range.first)) return std::nullopt;
  const auto last =
      range.second < 0 ? last_byte : std::min(static_cast<std::uintmax_t>(range.second), last_byte);
  return httplib::Range{range.first, static_cast<ssize_t>(last)};
}

}  // namespace

std::optional<httplib::Ranges> served_ranges(const httplib::Ranges& asked, std::uintmax_t size) {
  httplib::Ranges served;
  for (const auto& range : asked) {
    const auto bounded = inside_file(range, size);
    if (!bounded) return std::nullopt;
    served.push_back(*bounded);
  }
  if (served.size() > 1) served.clear();
  return served;
}

}  // namespace kavun::services::media
