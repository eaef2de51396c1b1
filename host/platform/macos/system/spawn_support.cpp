#include <fcntl.h>
#include <unistd.h>

#include "platform/system.hpp"

namespace kavun::platform {

// No pipe2 here: mark both ends close-on-exec right after making them.
bool open_cloexec_pipe(int ends[2]) {
  return ::pipe(ends) == 0 && ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 &&
         ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

void close_inherited_descriptors(posix_spawn_file_actions_t& actions) { (void)actions; }

}  // namespace kavun::platform
