#pragma once
// Addresses of Google's OAuth 2.0 endpoints. The compiled defaults are Google's published
// addresses; development and tests may point them elsewhere through the environment.
#include <string>

#include "common/environment.hpp"

namespace kavun::auth {

struct GoogleEndpoints {
  std::string authorization;  // opened in the browser, never requested by the host
  std::string token;
  std::string userinfo;
};

// Variables that replace the defaults: KAVUN_GOOGLE_AUTH_URL, KAVUN_GOOGLE_TOKEN_URL and
// KAVUN_GOOGLE_USERINFO_URL. A replacement must be an https address, or an http address of
// this machine (127.0.0.0/8, localhost, [::1]) for local test servers; anything else is
// ignored with a warning, so the client secret and tokens never travel in clear to another
// machine.
GoogleEndpoints resolve_google_endpoints(const Environment& environment);

// True for https addresses and for http addresses of this machine.
bool is_allowed_endpoint(const std::string& url);

}  // namespace kavun::auth
