#pragma once
// The page's commands for files on the user's disk: copying picked files into a playlist's
// folder and listing the audio files of a folder.
#include "bridge/command.hpp"

namespace kavun {

// Arguments `playlistId` (text) and `filePaths` (list of texts). Answers one {destPath, srcPath}
// object per file, in order. Runs on the asynchronous runtime: it blocks on file I/O.
bridge::CommandResult copy_files_to_playlist_dir_command(const bridge::Json& args,
                                                         bridge::CommandContext& context);

// Argument `dirPath` (text). Answers {name, path} objects sorted by name. Runs on the main
// thread.
bridge::CommandResult read_audio_files_in_dir_command(const bridge::Json& args,
                                                      bridge::CommandContext& context);

}  // namespace kavun
