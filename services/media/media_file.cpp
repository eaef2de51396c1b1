/*
 * Opens a media file found through resolve_media_path and gathers what the route needs: its size,
 * last write time, up to its first 16 bytes, and a read callback bound to one binary stream. A
 * path problem maps to invalid or missing, and a failed stat or open maps to unreadable.
 */
#include "media/media_file.hpp"

#include <fstream>
#include <memory>
#include <mutex>

#include "media/media_path.hpp"

namespace kavun::services::media {

Result<MediaFile, MediaProblem> open_media_file(const std::filesystem::path& root,
                                                const std::string& relative) {
  auto file = resolve_media_path(root, relative);
  if (!file) {
    return fail(file.error() == PathProblem::invalid ? MediaProblem::invalid
                                                     : MediaProblem::missing);
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(*file, error);
  const auto written = std::filesystem::last_write_time(*file, error);
  // Shared so that the read callback keeps the stream open after this function returns.
  auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
  if (error || !*in) return fail(MediaProblem::unreadable);
  MediaFile media;
  media.size = size;
  media.written_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  media.head.resize(16);
  in->read(media.head.data(), static_cast<std::streamsize>(media.head.size()));
  // A file shorter than 16 bytes leaves a shorter head.
  media.head.resize(static_cast<std::size_t>(in->gcount()));
  in->clear();
  media.read = [in](std::uint64_t offset, char* into, std::size_t wanted) -> std::size_t {
    // An earlier short read sets eof and fail, which would make the seek and read below do
    // nothing.
    in->clear();
    in->seekg(static_cast<std::streamoff>(offset));
    in->read(into, static_cast<std::streamsize>(wanted));
    return static_cast<std::size_t>(in->gcount());
  };
  return media;
}

}  // namespace kavun::services::media
