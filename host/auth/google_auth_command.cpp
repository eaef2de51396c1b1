/*
 * Connects the page's command to open_google_auth using the process environment. It answers the
 * success text as a JSON string or passes the failure text on.
 */
#include "auth/google_auth_command.hpp"

#include "auth/google_auth.hpp"

namespace kavun {

bridge::CommandResult open_google_auth_command(const bridge::Json&,
                                               bridge::CommandContext& context) {
  auto opened = auth::open_google_auth(context.host, context.runtime, process_environment());
  if (!opened) return fail(opened.error());
  return bridge::Json(*opened);
}

}  // namespace kavun
