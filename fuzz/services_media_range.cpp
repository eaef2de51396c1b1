// Range headers of the media route: parsed and bounded by the route, then turned into the
// window of the file the reply sends. A range the route lets through never reads past the
// file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/served_ranges.hpp"
#include "support/must_hold.hpp"

namespace {

using kavun::fuzz::must_hold;
namespace media = kavun::services::media;

void check_served(const std::vector<media::AskedRange>& asked, std::uint64_t size) {
  const auto served = media::served_ranges(asked, size);
  if (!served) return;
  must_hold(served->size() <= 1, "one range at most is served");
  for (const auto& range : *served) {
    must_hold(range.first <= range.last && range.last < size,
              "a served range is explicit and inside the file");
    const auto length = range.last - range.first + 1;
    must_hold(length > 0 && length <= size - range.first,
              "a served range never reads past the file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first four bytes choose the file size.
  std::uint32_t file_size = 5000;
  if (size >= sizeof file_size) {
    std::memcpy(&file_size, data, sizeof file_size);
    data += sizeof file_size;
    size -= sizeof file_size;
  }
  const std::string header(reinterpret_cast<const char*>(data), size);
  const auto asked = media::parse_range_header(header);
  if (!asked) return 0;
  for (const std::uint64_t total :
       {std::uint64_t{file_size}, std::uint64_t{file_size % 64}, std::uint64_t{0}}) {
    check_served(*asked, total);
  }
  return 0;
}
