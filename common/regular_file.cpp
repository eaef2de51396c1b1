/*
 * Opens a path read-only and keeps it only when fstat and the file system check agree it is a
 * regular file. Size and permission bits are recorded at that moment. Moves hand the descriptor
 * over and leave -1 behind, so only one object closes it.
 */
#include "common/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "common/file_system_kind.hpp"

namespace kavun {

std::string os_error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal from becoming
  // the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(os_error_text(errno));
  RegularFile file(fd, 0, 0);  // closes the descriptor on every early return
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(info.st_mode) || generated_on_read(fd)) return fail(kNotARegularFile);
  file.size_ = static_cast<uint64_t>(info.st_size);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
  file.permissions_ = static_cast<unsigned>(info.st_mode & 07777);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), permissions_(other.permissions_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    permissions_ = other.permissions_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<size_t> RegularFile::read_at(uint64_t offset, char* out, size_t length) const {
  for (;;) {
    const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    // A read cut short by a signal is retried; pread leaves the shared offset alone, so readers
    // never disturb each other.
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

}  // namespace kavun
