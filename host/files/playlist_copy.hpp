#pragma once
// Copies files the user picked into the application's playlists folder, so a playlist keeps
// working when the originals move.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "config/app_config.hpp"

namespace kavun::files {

struct CopiedFile {
  std::string src_path;             // exactly as the page passed it
  std::filesystem::path dest_path;  // where the copy now lives
};

// An id must be usable as one folder name: not empty, "." or "..", and without a path
// separator (or a NUL byte, which would cut the name short at the system interface).
Status<> check_playlist_id(const std::string& playlist_id);

// <data_dir>/playlists: every playlist's folder lies in it.
std::filesystem::path playlists_root(const std::filesystem::path& data_dir);

// <data_dir>/playlists/<playlist_id>.
std::filesystem::path playlist_folder(const std::filesystem::path& data_dir,
                                      const std::string& playlist_id);

// Copies each file, in order, into the playlist's folder under its own name or the first free
// numbered variant. A file larger than `max_file_bytes` is refused. Stops at the first failure;
// copies made before it stay.
Result<std::vector<CopiedFile>> copy_files_to_playlist_dir(
    const std::filesystem::path& data_dir, const std::string& playlist_id,
    const std::vector<std::string>& file_paths,
    uint64_t max_file_bytes = config::FileSettings{}.max_copy_bytes);

}  // namespace kavun::files
