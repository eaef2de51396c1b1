#include "common/file_system_kind.hpp"

namespace kavun {

// No file system of generated files is mounted where the program reads.
bool generated_on_read(int fd) {
  (void)fd;
  return false;
}

}  // namespace kavun
