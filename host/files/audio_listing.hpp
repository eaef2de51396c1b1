#pragma once
// Lists the audio and video files of one folder for the local library.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "files/folder_reader.hpp"

namespace kavun::files {

struct AudioFile {
  std::string name;  // the file's name
  std::string path;  // the folder path joined with the name
};

// True when `extension` is, in lower case, one of the audio and video extensions the player
// takes: mp3 flac m4a wav ogg aac opus wma aiff, and the video containers mp4 mov webm mkv m4v.
bool is_audio_extension(std::string_view extension);

// The regular files (following symbolic links) of `dir_path` with an audio extension and
// UTF-8 names, sorted byte by byte by name. Sub-folders are not entered. Unreadable entries
// are skipped. Fails with "Not a directory" or the system's text of a failed listing.
Result<std::vector<AudioFile>> read_audio_files_in_dir(const std::string& dir_path);

// The same listing over any source of entry names: entries that cannot be read are skipped
// and the listing goes on (it gives up only on a long run of them).
std::vector<AudioFile> collect_audio_files(const std::string& dir_path, const NextEntry& next);

}  // namespace kavun::files
