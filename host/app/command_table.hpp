#pragma once
#include <string>
#include <vector>

#include "app/services_holder_command.hpp"
#include "bridge/command.hpp"

namespace kavun::app {

// The host's own commands, by name, with where each runs. `local_media_base` is the media
// route's base address, empty when the route could not start; `services_holder_of` tells who
// listens on a local service port.
std::vector<bridge::Command> host_commands(std::string local_media_base,
                                           ServicesHolderOf services_holder_of);

}  // namespace kavun::app
