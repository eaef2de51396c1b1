#include "updates/update_commands.hpp"

namespace kavun {
bridge::CommandResult check_for_updates_command(const bridge::Json&, bridge::CommandContext&) { return fail("check_for_updates is not available in this build"); }
bridge::CommandResult download_and_install_update_command(const bridge::Json&, bridge::CommandContext&) { return fail("download_and_install_update is not available in this build"); }
}  // namespace kavun
