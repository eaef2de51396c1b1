#pragma once
// One media object opened for reading: its size, first bytes (to tell its content type), when
// it was last written, and reads at any offset. The media route reads only through this, so
// another store (object storage) can sit behind open_media_file() without the route changing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.hpp"

namespace kavun::services::media {

enum class MediaProblem { invalid, missing, unreadable };

struct MediaFile {
  std::uint64_t size = 0;
  std::string head;             // up to the first 16 bytes
  std::int64_t written_ns = 0;  // last write, nanoseconds of the file clock
  // Fills `into` with up to `size` bytes from `offset`; how many (0 at the end or on failure).
  std::function<std::size_t(std::uint64_t offset, char* into, std::size_t size)> read;
};

// The object at `relative` (the path after "/media/") inside the media folder `root`.
Result<MediaFile, MediaProblem> open_media_file(const std::filesystem::path& root,
                                                const std::string& relative);

}  // namespace kavun::services::media
