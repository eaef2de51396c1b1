#include "config/app_paths.hpp"

#include <cstdlib>

namespace kavun::config {
namespace {

std::filesystem::path xdg_dir(const char* variable, const std::filesystem::path& home,
                              const char* fallback) {
  const char* value = std::getenv(variable);
  // XDG asks to ignore relative values.
  if (value != nullptr && value[0] == '/') return value;
  return home / fallback;
}

}  // namespace

Result<AppPaths> resolve_app_paths(const std::string& identifier) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return fail("no home folder (HOME is not set)");
  const std::filesystem::path home_dir = home;
  return AppPaths{
      .data_dir = xdg_dir("XDG_DATA_HOME", home_dir, ".local/share") / identifier,
      .log_dir = xdg_dir("XDG_STATE_HOME", home_dir, ".local/state") / identifier / "logs",
  };
}

}  // namespace kavun::config
