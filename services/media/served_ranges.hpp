#pragma once
// The byte ranges the media route answers for a file, from the ranges the HTTP library read
// out of the Range header. The library serves whatever ranges the request holds without
// bounding them by the file, so they are rewritten here first.
#include <cstdint>
#include <optional>

#include <httplib.h>

namespace kavun::services::media {

// For a file of `size` bytes: nothing when a range starts past the end (answered 416); no
// ranges (the whole file) for none asked or for more than one, as a server may; otherwise the
// one range as explicit first and last byte, its end cut at the file's last byte.
std::optional<httplib::Ranges> served_ranges(const httplib::Ranges& asked, std::uintmax_t size);

}  // namespace kavun::services::media
