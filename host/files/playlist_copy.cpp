/*
 * Checks a playlist id, maps it to a folder under the data directory, and copies the picked files
 * there one at a time through copy_under_free_name. The id is checked before any path is built, so
 * no id can reach outside the playlists root. The loop stops at the first failure and leaves the
 * earlier copies on disk.
 */
#include "files/playlist_copy.hpp"

#include <system_error>

#include "files/file_names.hpp"
#include "files/free_name_copy.hpp"

namespace kavun::files {

Status<> check_playlist_id(const std::string& playlist_id) {
  // The separator set is built with an explicit length of 3 so the NUL byte is part of it; a plain
  // literal would end at that NUL and hold only the two slashes.
  const bool refused = playlist_id.empty() || playlist_id == "." || playlist_id == ".." ||
                       playlist_id.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (refused) {
    return fail("Invalid playlist id \"" + playlist_id +
                "\": it must be one folder name, not empty, \".\" or \"..\", and without path "
                "separators");
  }
  return Done{};
}

std::filesystem::path playlists_root(const std::filesystem::path& data_dir) {
  return data_dir / "playlists";
}

std::filesystem::path playlist_folder(const std::filesystem::path& data_dir,
                                      const std::string& playlist_id) {
  return playlists_root(data_dir) / playlist_id;
}

Result<std::vector<CopiedFile>> copy_files_to_playlist_dir(
    const std::filesystem::path& data_dir, const std::string& playlist_id,
    const std::vector<std::string>& file_paths, uint64_t max_file_bytes) {
  if (auto checked = check_playlist_id(playlist_id); !checked) return fail(checked.error());
  const std::filesystem::path folder = playlist_folder(data_dir, playlist_id);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(error.message());

  std::vector<CopiedFile> copied;
  copied.reserve(file_paths.size());
  for (const std::string& source : file_paths) {
    const auto name = file_name_of(source);
    if (!name) return fail("No filename: " + source);
    // Each source claims its own free name, so two sources both called song.mp3 end up as song.mp3
    // and a numbered variant.
    auto destination = copy_under_free_name(source, folder, *name, max_file_bytes);
    if (!destination) return fail(destination.error());
    copied.push_back({source, std::move(*destination)});
  }
  return copied;
}

}  // namespace kavun::files
