#include <cerrno>

#include "platform/system.hpp"

namespace kavun::platform {

// Not offered here; the updater falls back to two renames.
int exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  (void)a;
  (void)b;
  return ENOTSUP;
}

}  // namespace kavun::platform
