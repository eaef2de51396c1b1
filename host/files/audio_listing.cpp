#include "files/audio_listing.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "common/ascii_text.hpp"
#include "common/utf8.hpp"
#include "files/file_names.hpp"
#include "files/folder_reader.hpp"

namespace kavun::files {
namespace {

constexpr std::array<std::string_view, 14> kAudioExtensions = {"mp3", "flac", "m4a", "wav",  "ogg",
                                                               "aac", "opus", "wma", "aiff", "mp4",
                                                               "mov", "webm", "mkv", "m4v"};

// A folder that keeps failing to give its next entry is given up on after this many in a row.
constexpr int kMaxFailuresInARow = 64;

// The listing item for one folder entry, or nothing when the entry is skipped.
std::optional<AudioFile> audio_file_of(const std::filesystem::path& entry) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(entry, error) || error) return std::nullopt;
  const std::string name = entry.filename().string();
  const auto extension = split_name(name).extension;
  if (!extension || !is_valid_utf8(*extension) || !is_audio_extension(*extension)) {
    return std::nullopt;
  }
  const std::string path = entry.string();
  if (!is_valid_utf8(name) || !is_valid_utf8(path)) return std::nullopt;
  return AudioFile{name, path};
}

}  // namespace

bool is_audio_extension(std::string_view extension) {
  const std::string lower = ascii_lower(extension);
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), lower) !=
         kAudioExtensions.end();
}

std::vector<AudioFile> collect_audio_files(const std::string& dir_path, const NextEntry& next) {
  const std::filesystem::path folder = dir_path;
  std::vector<AudioFile> files;
  int failures_in_a_row = 0;
  while (auto entry = next()) {
    if (!*entry) {
      // An entry that cannot be read is skipped like any other the listing does not take.
      if (++failures_in_a_row >= kMaxFailuresInARow) break;
      continue;
    }
    failures_in_a_row = 0;
    if (auto file = audio_file_of(folder / **entry)) files.push_back(std::move(*file));
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const AudioFile& a, const AudioFile& b) { return a.name < b.name; });
  return files;
}

Result<std::vector<AudioFile>> read_audio_files_in_dir(const std::string& dir_path) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir_path, error)) return fail("Not a directory");
  auto reader = FolderReader::open(dir_path);
  if (!reader) return fail(reader.error());
  return collect_audio_files(dir_path, [&reader] { return reader->next(); });
}

}  // namespace kavun::files
