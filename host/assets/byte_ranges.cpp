/*
 * Parses a Range header into a list of byte ranges for a file of known size. The header is split
 * on commas, and each part is parsed as a bounded, open-ended or suffix range and clamped to the
 * file. Satisfiable ranges are then sorted and merged. Any malformed part, another unit or too
 * many merged ranges sends the whole file. A header whose ranges are all unsatisfiable gets a 416.
 */
#include "assets/byte_ranges.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "common/ascii_text.hpp"

namespace kavun::assets {
namespace {

std::optional<uint64_t> number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only plain digits that fit in 64 bits pass: "12x", "+5" and "" all fail.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// One "first-last", "first-" or "-suffix" range; nothing when it does not parse.
// An unsatisfiable range parses but yields no range (`satisfiable` false).
std::optional<std::optional<ByteRange>> parse_one_range(std::string_view part, uint64_t total) {
  const size_t dash = part.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first_text = trim_blanks(part.substr(0, dash), " ");
  const auto last_text = trim_blanks(part.substr(dash + 1), " ");
  if (first_text.empty()) {
    const auto suffix = number(last_text);
    if (!suffix) return std::nullopt;
    // Example with 1000 bytes: "-500" gives 500-999, "-2000" is clamped to 0-999, and "-0" or an
    // empty file is unsatisfiable.
    if (*suffix == 0 || total == 0) return std::optional<ByteRange>{};
    const uint64_t length = std::min(*suffix, total);
    return std::optional<ByteRange>{ByteRange{total - length, total - 1}};
  }
  const auto first = number(first_text);
  if (!first) return std::nullopt;
  // Example with 1000 bytes: "100-" gives 100-999, "100-5000" is clamped to 100-999, and "5-3" is
  // malformed, so the whole header is ignored.
  uint64_t last = total == 0 ? 0 : total - 1;
  if (!last_text.empty()) {
    const auto parsed = number(last_text);
    if (!parsed || *parsed < *first) return std::nullopt;
    last = std::min(*parsed, last);
  }
  // Example: "1000-" on a 1000-byte file is unsatisfiable, and so is every first-last range of an
  // empty file.
  if (*first >= total) return std::optional<ByteRange>{};
  return std::optional<ByteRange>{ByteRange{*first, last}};
}

// Sorts by first byte and merges ranges that overlap or touch.
std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
  std::vector<ByteRange> result;
  for (const auto& range : ranges) {
    // Touching ranges merge as well: 0-9 and 10-19 become 0-19. last is at most total-1, so adding
    // 1 cannot overflow.
    if (!result.empty() && range.first <= result.back().last + 1) {
      result.back().last = std::max(result.back().last, range.last);
    } else {
      result.push_back(range);
    }
  }
  return result;
}

}  // namespace

RangeRequest parse_range_header(std::optional<std::string_view> header, uint64_t total) {
  if (!header) return {};
  std::string_view value = trim_blanks(*header, " ");
  if (!value.starts_with("bytes=")) return {};
  value.remove_prefix(6);
  // Starts as Unsatisfiable, so a header whose ranges all parsed but none fit is returned as a
  // 416.
  RangeRequest request{RangeOutcome::Unsatisfiable, {}};
  bool any_range = false;
  while (!value.empty()) {
    const size_t comma = value.find(',');
    const auto part = trim_blanks(value.substr(0, comma), " ");
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    // Empty parts such as ",," are skipped. "bytes=" or "bytes=," therefore holds no range and
    // asks for the whole file.
    if (part.empty()) continue;
    any_range = true;
    const auto parsed = parse_one_range(part, total);
    if (!parsed) return {};  // a malformed header is ignored as a whole
    if (*parsed) request.ranges.push_back(**parsed);
  }
  if (!any_range) return {};
  if (request.ranges.empty()) return request;
  request.ranges = merged(std::move(request.ranges));
  // The limit is checked after merging, so many overlapping ranges that merge into a few are still
  // served.
  if (request.ranges.size() > kMaxRanges) return {};
  request.outcome = RangeOutcome::Partial;
  return request;
}

}  // namespace kavun::assets
