#pragma once
// The names in one folder, read one at a time, so that an entry that cannot be read is
// reported on its own and the reading goes on past it.
#include <dirent.h>

#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace kavun::files {

// The next entry's name, or why it could not be read; nothing once the folder is done.
using NextEntry = std::function<std::optional<Result<std::string>>()>;

class FolderReader {
 public:
  // Fails with the operating system's error text.
  static Result<FolderReader> open(const std::string& path);
  FolderReader(FolderReader&& other) noexcept;
  FolderReader& operator=(FolderReader&&) = delete;
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;
  ~FolderReader();

  // Skips "." and "..".
  std::optional<Result<std::string>> next();

 private:
  explicit FolderReader(DIR* folder) : folder_(folder) {}
  DIR* folder_;
};

}  // namespace kavun::files
