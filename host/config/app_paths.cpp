#include "config/app_paths.hpp"

#include "common/xdg_paths.hpp"

namespace kavun::config {

Result<AppPaths> resolve_app_paths(const std::string& identifier, const Environment& environment) {
  const auto home = environment("HOME");
  if (!home || home->empty()) return fail("no home folder (HOME is not set)");
  // With HOME set, every XDG folder has at least its default.
  return AppPaths{
      .data_dir = *xdg_folder(XdgFolder::data, environment) / identifier,
      .log_dir = *xdg_folder(XdgFolder::state, environment) / identifier / "logs",
  };
}

}  // namespace kavun::config
