#pragma once
// The folders the host writes to, named after the application identifier.
#include <filesystem>
#include <string>

#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::config {

struct AppPaths {
  std::filesystem::path data_dir;  // per-application data folder (playlists live here)
  std::filesystem::path log_dir;   // where the log file is written
};

// $XDG_DATA_HOME/<identifier> (default ~/.local/share) and $XDG_STATE_HOME/<identifier>/logs
// (default ~/.local/state). Fails without a home folder.
Result<AppPaths> resolve_app_paths(const std::string& identifier, const Environment& environment);

}  // namespace kavun::config
