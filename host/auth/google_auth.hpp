#pragma once
// Native Google sign-in: OAuth 2.0 authorization code with PKCE and a loopback redirect,
// through the desktop's default browser.
#include <chrono>
#include <string>

#include <asio/io_context.hpp>

#include "auth/callback_wait.hpp"
#include "auth/google_credentials.hpp"
#include "bridge/host_services.hpp"
#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::auth {

struct SignInOptions {
  GoogleCredentials built_in = built_in_credentials();
  std::chrono::steady_clock::duration callback_limit = kCallbackLimit;
};

// Binds the loopback listener, opens the consent page in the browser and starts the sign-in
// task on `runtime` without waiting for it. Answers "Browser opened, listening on port N".
// The task delivers its outcome through `host` (event and navigation of the main window).
Result<std::string> open_google_auth(bridge::HostServices& host, asio::io_context& runtime,
                                     const Environment& environment,
                                     const SignInOptions& options = {});

}  // namespace kavun::auth
