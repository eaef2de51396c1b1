/*
 * Wraps a POSIX directory stream that the reader alone owns and closes.
 */
#include "files/folder_reader.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace kavun::files {

Result<FolderReader> FolderReader::open(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return fail(std::error_code(errno, std::system_category()).message());
  return FolderReader(folder);
}

// The source is left null so that its destructor does not close the same stream again.
FolderReader::FolderReader(FolderReader&& other) noexcept
    : folder_(std::exchange(other.folder_, nullptr)) {}

FolderReader::~FolderReader() {
  if (folder_ != nullptr) ::closedir(folder_);
}

std::optional<Result<std::string>> FolderReader::next() {
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // the two apart.
    errno = 0;
    const dirent* entry = ::readdir(folder_);
    if (entry == nullptr) {
      if (errno == 0) return std::nullopt;
      // A failed read comes back as one failed entry, and the caller may call next again.
      return Result<std::string>(fail(std::error_code(errno, std::system_category()).message()));
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      return Result<std::string>(std::string(entry->d_name));
    }
  }
}

}  // namespace kavun::files
