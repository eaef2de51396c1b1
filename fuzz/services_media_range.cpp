// Range headers of the media route: read by the HTTP library as the server does, bounded by
// the route, then turned into file offsets by the library. A range the route lets through
// never reads past the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <httplib.h>

#include "media/served_ranges.hpp"
#include "support/must_hold.hpp"

// The library's own offset arithmetic, which its server applies to the request's ranges
// (exported by the library, not declared in its header).
namespace httplib::detail {
std::pair<size_t, size_t> get_range_offset_and_length(const Request& req, size_t content_length,
                                                      size_t index);
}  // namespace httplib::detail

namespace {

using kavun::fuzz::must_hold;

void check_served(const httplib::Ranges& asked, std::uintmax_t size) {
  const auto served = kavun::services::media::served_ranges(asked, size);
  if (!served) return;
  must_hold(served->size() <= 1, "one range at most is served");
  httplib::Request request;
  request.ranges = *served;
  for (std::size_t i = 0; i < served->size(); ++i) {
    const auto& range = (*served)[i];
    must_hold(range.first >= 0 && range.first <= range.second &&
                  static_cast<std::uintmax_t>(range.second) < size,
              "a served range is explicit and inside the file");
    const auto [offset, length] = httplib::detail::get_range_offset_and_length(request, size, i);
    must_hold(length > 0 && offset < size && length <= size - offset,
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
  httplib::Ranges asked;
  if (!httplib::detail::parse_range_header(header, asked)) return 0;
  for (const std::uintmax_t total :
       {std::uintmax_t{file_size}, std::uintmax_t{file_size % 64}, std::uintmax_t{0}}) {
    check_served(asked, total);
  }
  return 0;
}
