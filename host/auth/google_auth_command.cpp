#include "auth/google_auth_command.hpp"

namespace kavun {
bridge::CommandResult open_google_auth_command(const bridge::Json&, bridge::CommandContext&) { return fail("open_google_auth is not available in this build"); }
}  // namespace kavun
