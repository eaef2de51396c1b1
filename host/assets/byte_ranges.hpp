#pragma once
// "Range: bytes=..." headers, as audio and video elements send them while streaming.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavun::assets {

struct ByteRange {
  uint64_t first;
  uint64_t last;  // inclusive
  [[nodiscard]] uint64_t length() const { return last - first + 1; }
};

enum class RangeOutcome { Whole, Partial, Unsatisfiable };

struct RangeRequest {
  RangeOutcome outcome = RangeOutcome::Whole;
  // For Partial: the satisfiable ranges in file order, overlapping and touching ones merged.
  std::vector<ByteRange> ranges;
};

// More ranges than this (after merging) are not worth a multipart answer: the whole file is.
inline constexpr size_t kMaxRanges = 16;

// Parses a Range header against a file of `total` bytes. A header that does not parse, or
// uses another unit, asks for the whole file, as HTTP says to ignore it; so does one with more
// than kMaxRanges separate ranges. Overlapping ranges are merged, so a header cannot ask for
// the same bytes many times over.
RangeRequest parse_range_header(std::optional<std::string_view> header, uint64_t total);

}  // namespace kavun::assets
