#pragma once
// A file opened for reading only when it is a regular file with contents of its own. The open
// never blocks (a FIFO would wait for a writer), and FIFOs, devices, sockets, folders and the
// files the kernel makes up on reading (/proc, /sys and their kin, whose sizes say nothing)
// are refused. Reads go by offset, so one open file serves several readers at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kavun {

inline constexpr const char* kNotARegularFile =
    "the source path is neither a regular file nor a symlink to a regular file";

class RegularFile {
 public:
  // Follows symbolic links. Fails with the operating system's error text, or kNotARegularFile.
  static Result<RegularFile> open(const std::filesystem::path& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  [[nodiscard]] int descriptor() const { return fd_; }
  [[nodiscard]] uint64_t size() const { return size_; }  // when it was opened
  [[nodiscard]] unsigned permissions() const { return permissions_; }

  // Reads up to `length` bytes at `offset`; answers how many (0 at the end of the file) or the
  // operating system's error text.
  Result<size_t> read_at(uint64_t offset, char* out, size_t length) const;

 private:
  RegularFile(int fd, uint64_t size, unsigned permissions)
      : fd_(fd), size_(size), permissions_(permissions) {}
  int fd_ = -1;
  uint64_t size_ = 0;
  unsigned permissions_ = 0;
};

// The operating system's text for an error number.
std::string os_error_text(int error);

}  // namespace kavun
