#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform/system.hpp"

namespace kavun::platform {

// renameat2 with RENAME_EXCHANGE; EINVAL and the like when the file system or the kernel
// cannot exchange.
int exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
}

}  // namespace kavun::platform
