#pragma once
// The byte ranges the media route answers for a file, from the request's Range header. Only
// this route reads the header; every other route ignores it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavun::services::media {

// One range as asked: "first-last", "first-" (no last) or "-suffix" (no first; `last` holds
// the suffix length).
struct AskedRange {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
};

// A range as served: first and last byte, both inside the file.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// The ranges of a "bytes=…" header; nothing for a header of another form (it is then ignored
// and the whole file served).
std::optional<std::vector<AskedRange>> parse_range_header(std::string_view header);

// For a file of `size` bytes: nothing when a range starts past the end (answered 416); no
// ranges (the whole file) for none asked or for more than one, as a server may; otherwise the
// one range as explicit first and last byte, its end cut at the file's last byte.
std::optional<std::vector<ByteRange>> served_ranges(const std::vector<AskedRange>& asked,
                                                    std::uint64_t size);

}  // namespace kavun::services::media
