#include "files/audio_listing.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "common/percent_encoding.hpp"
#include "files/file_names.hpp"

namespace kavun::files {
namespace {

constexpr std::array<std::string_view, 14> kAudioExtensions = {"mp3", "flac", "m4a", "wav",  "ogg",
                                                               "aac", "opus", "wma", "aiff", "mp4",
                                                               "mov", "webm", "mkv", "m4v"};

bool is_valid_utf8(std::string_view text) {
  // Lossy decoding changes a text exactly when it holds an invalid sequence.
  return utf8_lossy(text) == text;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The listing item for one folder entry, or nothing when the entry is skipped.
std::optional<AudioFile> audio_file_of(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(entry.path(), error) || error) return std::nullopt;
  const std::string name = entry.path().filename().string();
  const auto extension = split_name(name).extension;
  if (!extension || !is_valid_utf8(*extension) || !is_audio_extension(*extension)) {
    return std::nullopt;
  }
  const std::string path = entry.path().string();
  if (!is_valid_utf8(name) || !is_valid_utf8(path)) return std::nullopt;
  return AudioFile{name, path};
}

}  // namespace

bool is_audio_extension(std::string_view extension) {
  const std::string lower = ascii_lower(extension);
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), lower) !=
         kAudioExtensions.end();
}

Result<std::vector<AudioFile>> read_audio_files_in_dir(const std::string& dir_path) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir_path, error)) return fail("Not a directory");
  std::filesystem::directory_iterator entries(dir_path, error);
  if (error) return fail(error.message());

  std::vector<AudioFile> files;
  for (const auto end = std::filesystem::directory_iterator(); entries != end;
       entries.increment(error)) {
    if (error) break;  // the listing cannot go on past an entry that failed to read
    if (auto file = audio_file_of(*entries)) files.push_back(std::move(*file));
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const AudioFile& a, const AudioFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace kavun::files
