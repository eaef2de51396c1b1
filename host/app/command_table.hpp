#pragma once
#include <vector>

#include "bridge/command.hpp"

namespace kavun::app {

// The host's own commands, by name, with where each runs.
std::vector<bridge::Command> host_commands();

}  // namespace kavun::app
