#pragma once
// Host log: level Info and above, to standard output and to a file in the log folder.
// Every record names its module as target, for example "zemora_music_lib::google_auth".
#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace kavun::logging {

// Sets up the shared sinks once at start-up. Without it, module loggers write to stdout only.
void init(const std::filesystem::path& log_dir, const std::string& file_name);

// The logger of one module; cheap to call repeatedly.
std::shared_ptr<spdlog::logger> module(const std::string& name);

}  // namespace kavun::logging
