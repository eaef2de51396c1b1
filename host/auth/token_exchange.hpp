#pragma once
// Trading the authorization code for Google's tokens and reading the account's e-mail.
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "common/result.hpp"

namespace kavun::auth {

// The outcome of a successful sign-in.
struct AuthResult {
  std::string id_token;
  std::string access_token;
  std::string email;  // empty when the user-info reply had none
};

// The members of the token endpoint's reply that count; all others are ignored.
struct TokenResponse {
  std::optional<std::string> id_token;
  std::optional<std::string> access_token;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
};

struct UserInfoResponse {
  std::optional<std::string> email;
};

// Both parse JSON objects whose listed members, when present and not null, are texts.
Result<TokenResponse> parse_token_response(const std::string& body);
Result<UserInfoResponse> parse_user_info_response(const std::string& body);

struct TokenRequest {
  std::string code;
  std::string verifier;
  std::string redirect_uri;
  std::string client_id;
  std::string client_secret;
};

struct TokenEndpoints {
  std::string token;
  std::string userinfo;
};

// POSTs the code to the token endpoint, then GETs the user-info endpoint with the access
// token. HTTP statuses play no part: only the bodies count. Run it on a strand.
asio::awaitable<Result<AuthResult>> exchange_code_for_tokens(TokenRequest request,
                                                             TokenEndpoints endpoints);

}  // namespace kavun::auth
