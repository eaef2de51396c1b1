#pragma once
#include "bridge/command.hpp"

namespace kavun {
bridge::CommandResult copy_files_to_playlist_dir_command(const bridge::Json& args, bridge::CommandContext& context);
bridge::CommandResult read_audio_files_in_dir_command(const bridge::Json& args, bridge::CommandContext& context);
}  // namespace kavun
