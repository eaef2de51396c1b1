#pragma once
// PKCE (RFC 7636) verifier and S256 challenge.
#include <string>

#include "common/result.hpp"

namespace kavun::auth {

struct PkcePair {
  std::string verifier;   // 64 random bytes in unpadded base64url: 86 characters
  std::string challenge;  // unpadded base64url of SHA-256(verifier): 43 characters
};

// Fails only when the system's secure random source cannot be set up.
Result<PkcePair> generate_pkce_pair();

// A fresh sign-in state: 32 random bytes in unpadded base64url (43 characters). Fails only when
// the system's secure random source cannot be set up.
Result<std::string> generate_sign_in_state();

// The S256 challenge of a verifier.
std::string pkce_challenge(const std::string& verifier);

}  // namespace kavun::auth
