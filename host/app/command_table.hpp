#pragma once
#include <string>
#include <vector>

#include "bridge/command.hpp"

namespace kavun::app {

// The host's own commands, by name, with where each runs. `local_media_base` is the media
// route's base address, empty when the route could not start.
std::vector<bridge::Command> host_commands(std::string local_media_base);

}  // namespace kavun::app
