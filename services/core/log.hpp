#pragma once
// Service log: level Info and above to standard error. Every record names its module as
// target, for example "zemora_music_lib::community", like the desktop host's records.
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace kavun::services::logging {

// The logger of one module; cheap to call repeatedly.
std::shared_ptr<spdlog::logger> module(const std::string& name);

}  // namespace kavun::services::logging
