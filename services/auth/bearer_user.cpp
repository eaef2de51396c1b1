/*
 * Turns an Authorization header into the caller's uid, or into a refusal carrying the HTTP status
 * to answer with.
 */
#include "auth/bearer_user.hpp"

namespace kavun::services::auth {

Result<std::string, SignInRefusal> bearer_user(const TokenVerifier& verifier,
                                               std::string_view authorization_header) {
  // Comes before the header check, so an unconfigured service answers 503 even when no header is
  // sent.
  if (!verifier.configured()) {
    return fail(SignInRefusal{503, "Sign-in is not configured on this service"});
  }
  constexpr std::string_view kBearer = "Bearer ";
  // The prefix match is case-sensitive, and "Bearer " with nothing after it is refused.
  if (authorization_header.size() <= kBearer.size() ||
      authorization_header.substr(0, kBearer.size()) != kBearer) {
    return fail(SignInRefusal{401, "Not authenticated"});
  }
  auto uid = verifier.verify(authorization_header.substr(kBearer.size()));
  if (!uid) return fail(SignInRefusal{401, "Invalid ID token: " + uid.error()});
  return std::move(*uid);
}

}  // namespace kavun::services::auth
