#pragma once
// The page's command that starts a native Google sign-in.
#include "bridge/command.hpp"

namespace kavun {

// No arguments. Answers "Browser opened, listening on port N" once the browser shows Google's
// consent page; the outcome arrives later as an event and a navigation of the main window.
// Runs on the asynchronous runtime.
bridge::CommandResult open_google_auth_command(const bridge::Json& args,
                                               bridge::CommandContext& context);

}  // namespace kavun
