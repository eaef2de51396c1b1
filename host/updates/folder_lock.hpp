#pragma once
// An advisory lock on a folder, held for as long as the value lives (and by the system until
// the process ends, however it ends). An install holds one on its working folder, so that a
// program starting meanwhile does not take that folder for the leftover of a crash.
#include <filesystem>

#include "common/result.hpp"

namespace kavun::updates {

class FolderLock {
 public:
  // Takes the lock without waiting; fails when another process holds it or the folder cannot
  // be opened.
  static Result<FolderLock> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace kavun::updates
