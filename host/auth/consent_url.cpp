/*
 * Builds the browser address of the consent page from the endpoint and this sign-in's values.
 * client_id, redirect_uri and state are percent-encoded, and the rest is fixed text.
 */
#include "auth/consent_url.hpp"

#include "common/percent_encoding.hpp"

namespace kavun::auth {

std::string build_consent_url(const std::string& authorization_endpoint,
                              const std::string& client_id, const std::string& redirect_uri,
                              const std::string& challenge, const std::string& state) {
  // The challenge goes in unencoded because unpadded base64url uses only characters that are legal
  // in a query as they stand.
  return authorization_endpoint + "?client_id=" + percent_encode_component(client_id) +
         "&redirect_uri=" + percent_encode_component(redirect_uri) +
         "&response_type=code&scope=openid%20email%20profile&code_challenge=" + challenge +
         "&code_challenge_method=S256&access_type=offline&prompt=select_account&state=" +
         percent_encode_component(state);
}

}  // namespace kavun::auth
