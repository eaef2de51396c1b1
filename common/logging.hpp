#pragma once
// Program logs: level Info and above, every record naming its module as target, for example
// "zemora_music_lib::google_auth" (the host and the services write the same form). Where the
// records go is set once at start-up: standard output or standard error, and a file if asked.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

namespace kavun::logging {

enum class Console { standard_output, standard_error };

struct Setup {
  Console console = Console::standard_output;
  std::optional<std::filesystem::path> file;  // its folder is made when missing
};

// Sets up the shared sinks before other threads log. A file that cannot be opened leaves the
// console alone. Without it, module loggers write to standard output only.
void init(const Setup& setup);

// The logger of one module; cheap to call repeatedly.
std::shared_ptr<spdlog::logger> module(const std::string& name);

}  // namespace kavun::logging
