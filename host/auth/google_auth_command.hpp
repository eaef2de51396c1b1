#pragma once
#include "bridge/command.hpp"

namespace kavun {
bridge::CommandResult open_google_auth_command(const bridge::Json& args, bridge::CommandContext& context);
}  // namespace kavun
