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
  std::vector<ByteRange> ranges;  // for Partial: the satisfiable ranges, in request order
};

// Parses a Range header against a file of `total` bytes. A header that does not parse, or
// uses another unit, asks for the whole file, as HTTP says to ignore it.
RangeRequest parse_range_header(std::optional<std::string_view> header, uint64_t total);

}  // namespace kavun::assets
