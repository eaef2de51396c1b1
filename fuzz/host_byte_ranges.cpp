// "Range" headers of "asset" and media requests, against a file size taken from the input.
// A partial answer must name sorted, separate ranges that all lie inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "assets/byte_ranges.hpp"
#include "support/must_hold.hpp"

namespace {

using kavun::fuzz::must_hold;
using namespace kavun::assets;

void check_ranges(const RangeRequest& request, std::uint64_t total) {
  if (request.outcome != RangeOutcome::Partial) {
    must_hold(request.outcome == RangeOutcome::Unsatisfiable || request.ranges.empty(),
              "a whole-file answer carries no ranges");
    return;
  }
  must_hold(!request.ranges.empty() && request.ranges.size() <= kMaxRanges,
            "a partial answer has 1 to kMaxRanges ranges");
  for (std::size_t i = 0; i < request.ranges.size(); ++i) {
    const ByteRange& range = request.ranges[i];
    must_hold(range.first <= range.last, "a range is not reversed");
    must_hold(range.last < total, "an accepted range never reads past the file");
    must_hold(range.length() <= total, "a range is no longer than the file");
    if (i > 0) {
      must_hold(request.ranges[i - 1].last + 1 < range.first,
                "ranges are sorted, and overlapping or touching ones merged");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first eight bytes choose the file size: small sizes and the extremes matter most.
  std::uint64_t total = 0;
  if (size >= sizeof total) {
    std::memcpy(&total, data, sizeof total);
    data += sizeof total;
    size -= sizeof total;
  }
  const std::uint64_t sizes[] = {total % 1024, total, 0};
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  for (const std::uint64_t file_size : sizes) {
    check_ranges(parse_range_header(header, file_size), file_size);
  }
  return 0;
}
