#include <fcntl.h>
#include <unistd.h>

#include "platform/system.hpp"

namespace kavun::platform {

bool open_cloexec_pipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

// glibc 2.34 and later (Debian 12 has 2.36) can close the rest in the child.
void close_inherited_descriptors(posix_spawn_file_actions_t& actions) {
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

}  // namespace kavun::platform
