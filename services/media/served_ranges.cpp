/*
 * Turns a Range header into asked ranges, then bounds each against the object's size.
 * parse_range_header refuses the whole header if any item is malformed. served_ranges fails when
 * any range starts outside the object, and returns an empty list for more than one range, which
 * the caller serves as the whole object.
 */
#include "media/served_ranges.hpp"

#include <algorithm>
#include <charconv>

namespace kavun::services::media {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only, within 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Signs, spaces, values past 64 bits and empty text are all refused.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The range as explicit bytes inside the file; nothing when it starts past the end.
std::optional<ByteRange> inside_file(const AskedRange& range, std::uint64_t size) {
  if (size == 0) return std::nullopt;
  const auto last_byte = size - 1;
  // Suffix form "-N" means the last N bytes, or all of them when N exceeds the size. With size
  // 1000, "-500" gives 500-999 and "-0" gives nothing.
  if (!range.first) {
    if (!range.last || *range.last == 0) return std::nullopt;
    const auto length = std::min(*range.last, size);
    return ByteRange{size - length, last_byte};
  }
  // With size 1000, "1000-" fails and "990-2000" gives 990-999.
  if (*range.first > last_byte || (range.last && *range.last < *range.first)) return std::nullopt;
  return ByteRange{*range.first, range.last ? std::min(*range.last, last_byte) : last_byte};
}

}  // namespace

std::optional<std::vector<AskedRange>> parse_range_header(std::string_view header) {
  header = trimmed(header);
  // The unit must be exactly lower-case "bytes=" once surrounding blanks are trimmed.
  if (header.substr(0, 6) != "bytes=") return std::nullopt;
  header.remove_prefix(6);
  std::vector<AskedRange> ranges;
  while (true) {
    const auto comma = header.find(',');
    const auto item = trimmed(header.substr(0, comma));
    const auto dash = item.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    AskedRange range;
    const auto first = item.substr(0, dash);
    const auto last = item.substr(dash + 1);
    if (!first.empty() && !(range.first = number(first))) return std::nullopt;
    if (!last.empty() && !(range.last = number(last))) return std::nullopt;
    // A bare "-" has neither end, so the header is refused.
    if (!range.first && !range.last) return std::nullopt;
    ranges.push_back(range);
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return ranges;
}

std::optional<std::vector<ByteRange>> served_ranges(const std::vector<AskedRange>& asked,
                                                    std::uint64_t size) {
  std::vector<ByteRange> served;
  for (const auto& range : asked) {
    const auto bounded = inside_file(range, size);
    if (!bounded) return std::nullopt;
    served.push_back(*bounded);
  }
  // Several ranges are not served separately; the empty list tells the caller to send the whole
  // object.
  if (served.size() > 1) served.clear();
  return served;
}

}  // namespace kavun::services::media
