#include "files/free_name_copy.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "common/regular_file.hpp"
#include "files/file_names.hpp"

namespace kavun::files {
namespace {

constexpr unsigned kMaxNumber = 1'000'000;  // a folder never holds that many variants of a name

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  // Closes now, answering errno of a failed close (a late write error) or 0.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes a temporary file when it goes out of scope, unless it has been handed on.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Writes everything readable from `from` to `to`, but no more than `max_bytes`; answers 0 or
// errno (EFBIG past the limit: a file that grows while it is copied).
int copy_contents(int from, int to, uint64_t max_bytes) {
  std::array<char, 256 * 1024> buffer{};
  uint64_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    copied += static_cast<uint64_t>(got);
    if (copied > max_bytes) return EFBIG;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

// Gives the finished temporary file the name `target` if nothing holds it yet. Answers 0 on
// success, EEXIST when the name is taken, or another errno. Hard links are atomic and never
// replace; file systems without them fall back to a rename that refuses to replace.
int claim_name(const std::string& temporary, const std::string& target) {
  if (::link(temporary.c_str(), target.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  const int link_error = errno;
  if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP &&
      link_error != EMLINK) {
    return link_error;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno;
}

// Fills a new hidden temporary file in `folder` with the contents of `source`.
Result<std::string> copy_to_temporary(const std::string& source,
                                      const std::filesystem::path& folder, uint64_t max_bytes) {
  // Opened without blocking and refused unless it is a plain file: a FIFO or a /proc file
  // would hold a runtime thread (or never end).
  const auto input = RegularFile::open(source);
  if (!input) return fail(input.error());
  if (input->size() > max_bytes) return fail(os_error_text(EFBIG));
  // The hidden name has no audio extension, so folder listings never show a partial copy.
  std::string pattern = (folder / ".kavun-partial-XXXXXX").string();
  FileDescriptor output(::mkostemp(pattern.data(), O_CLOEXEC));
  if (output.get() < 0) return fail(os_error_text(errno));
  TemporaryFile temporary(pattern);
  if (const int error = copy_contents(input->descriptor(), output.get(), max_bytes); error != 0) {
    return fail(os_error_text(error));
  }
  if (::fchmod(output.get(), input->permissions() & 0777) != 0) return fail(os_error_text(errno));
  if (const int error = output.close(); error != 0) return fail(os_error_text(error));
  temporary.release();
  return pattern;
}

}  // namespace

Result<std::filesystem::path> copy_under_free_name(const std::string& source,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name, uint64_t max_bytes) {
  auto copied = copy_to_temporary(source, folder, max_bytes);
  if (!copied) return fail(copied.error());
  TemporaryFile temporary(*copied);
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    const std::filesystem::path candidate = folder / (n == 0 ? name : numbered_name(name, n));
    const int error = claim_name(temporary.path(), candidate.string());
    if (error == 0) {
      temporary.release();
      return candidate;
    }
    if (error != EEXIST) return fail(os_error_text(error));
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace kavun::files
