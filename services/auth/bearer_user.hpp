#pragma once
// The user a signed request speaks for: the uid of the Firebase ID token in its
// "Authorization: Bearer <token>" header. Each API words the refusal in its own reply form.
#include <string>
#include <string_view>

#include "auth/token_verifier.hpp"
#include "common/result.hpp"

namespace kavun::services::auth {

struct SignInRefusal {
  int status;  // 503 when sign-in is not configured, 401 otherwise
  std::string text;
};

Result<std::string, SignInRefusal> bearer_user(const TokenVerifier& verifier,
                                               std::string_view authorization_header);

}  // namespace kavun::services::auth
