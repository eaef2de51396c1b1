#include "files/file_commands.hpp"

namespace kavun {
bridge::CommandResult copy_files_to_playlist_dir_command(const bridge::Json&, bridge::CommandContext&) { return fail("copy_files_to_playlist_dir is not available in this build"); }
bridge::CommandResult read_audio_files_in_dir_command(const bridge::Json&, bridge::CommandContext&) { return fail("read_audio_files_in_dir is not available in this build"); }
}  // namespace kavun
