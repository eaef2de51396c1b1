#pragma once
// Name handling for files copied into a playlist folder and listed from a folder.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::files {

// The last component of `path` as a name, ignoring trailing "/" and "." components.
// Empty paths, the root and paths ending in ".." have none.
std::optional<std::string> file_name_of(std::string_view path);

struct NameParts {
  std::string stem;                      // the name without its last extension
  std::optional<std::string> extension;  // the text after the last "."
};

// Splits at the last ".". A name without "." or whose only "." is its first character has
// no extension (".mp3" is all stem), so hidden files keep their whole name as stem.
NameParts split_name(std::string_view name);

// The n-th free-name candidate for `name`: song.mp3 -> song_<n>.mp3, README -> README_<n>.
std::string numbered_name(std::string_view name, unsigned n);

}  // namespace kavun::files
