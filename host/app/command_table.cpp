/*
 * Builds the table of the host's commands: each entry pairs the name the page calls with where its
 * body runs and the body itself, and the last two entries come from factories given the media
 * route's base address and the port-holder lookup.
 */
#include "app/command_table.hpp"

#include "auth/google_auth_command.hpp"
#include "files/file_commands.hpp"
#include "media/local_media_command.hpp"
#include "updates/update_commands.hpp"

namespace kavun::app {
namespace {

// The argument is unused; the reply is a JSON object holding the configured identity's build and
// version.
bridge::CommandResult get_app_build_info(const bridge::Json&, bridge::CommandContext& context) {
  const auto& identity = context.config.identity;
  return bridge::Json{{"build", identity.build}, {"version", identity.version}};
}

}  // namespace

std::vector<bridge::Command> host_commands(std::string local_media_base,
                                           ServicesHolderOf services_holder_of) {
  using bridge::RunsOn;
  return {
      {"open_google_auth", RunsOn::Runtime, open_google_auth_command},
      {"check_for_updates", RunsOn::Runtime, check_for_updates_command},
      {"download_and_install_update", RunsOn::Runtime, download_and_install_update_command},
      {"copy_files_to_playlist_dir", RunsOn::Runtime, copy_files_to_playlist_dir_command},
      {"read_audio_files_in_dir", RunsOn::MainThread, read_audio_files_in_dir_command},
      {"get_app_build_info", RunsOn::MainThread, get_app_build_info},
      media::local_media_base_command(std::move(local_media_base)),
      local_services_holder_command(std::move(services_holder_of)),
  };
}

}  // namespace kavun::app
