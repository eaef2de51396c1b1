#pragma once
// The address of Google's consent page for one sign-in.
#include <string>

namespace kavun::auth {

// The authorization endpoint with exactly these nine parameters, in this order: client_id,
// redirect_uri, response_type=code, scope "openid email profile", code_challenge,
// code_challenge_method=S256, access_type=offline, prompt=select_account, state. The state
// comes back with the redirect and tells this sign-in's redirect from anyone else's.
std::string build_consent_url(const std::string& authorization_endpoint,
                              const std::string& client_id, const std::string& redirect_uri,
                              const std::string& challenge, const std::string& state);

}  // namespace kavun::auth
