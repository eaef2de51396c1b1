/*
 * On Linux, asks fstatfs for the descriptor's file system type and flags the kernel's pseudo file
 * systems.
 */
#include "common/file_system_kind.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace kavun {

bool generated_on_read(int fd) {
  struct statfs info {};
  // A failed query answers false, leaving the decision to the other checks.
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace kavun
