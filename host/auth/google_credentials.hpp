#pragma once
// The OAuth client of the desktop-application kind that signs users in, and where the page
// that completes the sign-in is served.
#include <string>

#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::auth {

struct GoogleCredentials {
  std::string client_id;
  std::string client_secret;  // never logged
};

// The client built into this program (build settings).
GoogleCredentials built_in_credentials();

// GOOGLE_OAUTH_CLIENT_ID and GOOGLE_CLIENT_SECRET override `built_in`. An empty identifier
// (checked first) or secret, set or built in, is an error naming the variable to set.
Result<GoogleCredentials> get_google_credentials(const Environment& environment,
                                                 const GoogleCredentials& built_in);

// DESKTOP_FRONTEND_URL, else the local UI server's origin http://localhost:3001.
std::string get_frontend_base(const Environment& environment);

}  // namespace kavun::auth
