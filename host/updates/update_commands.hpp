#pragma once
#include "bridge/command.hpp"

namespace kavun {
bridge::CommandResult check_for_updates_command(const bridge::Json& args, bridge::CommandContext& context);
bridge::CommandResult download_and_install_update_command(const bridge::Json& args, bridge::CommandContext& context);
}  // namespace kavun
