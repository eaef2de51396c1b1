#pragma once
// Development sign-in: stand-ins for Google's OAuth 2.0 authorization, token and user-info
// endpoints, so the desktop host's sign-in runs end to end on one machine without Google.
//
//   GET  /dev/oauth/authorize  a page where the developer picks a local test account
//   GET  /dev/oauth/approve    redirects to the loopback redirect URI with a one-time code
//   POST /dev/oauth/token      trades the code (PKCE S256 checked) for tokens
//   GET  /dev/oauth/userinfo   the account's e-mail for the access token
//
// The ID token is an unsigned JWT (alg "none") with Google's claims, which only the Firebase
// Auth emulator accepts: nothing minted here can sign in to a real Firebase project. The
// routes exist only when the development setting turns them on, and redirects go only to
// loopback addresses.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/router.hpp"

#include "common/result.hpp"

namespace kavun::services::devauth {

struct PendingCode {
  std::string client_id;
  std::string redirect_uri;
  std::string challenge;
  std::string email;
  std::chrono::steady_clock::time_point expires;
};

struct IssuedToken {
  std::string email;
  std::chrono::steady_clock::time_point expires;
};

struct TokenAnswer {
  int status = 200;
  std::string body;  // JSON
};

// The state of the flows: codes waiting to be traded and access tokens handed out.
class DevSignIn {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit DevSignIn(Clock clock = std::chrono::steady_clock::now);

  // A one-time code for the account, valid for five minutes.
  std::string issue_code(PendingCode pending);
  // The token endpoint's answer for a form of code, client_id, redirect_uri, grant_type and
  // code_verifier.
  TokenAnswer exchange(const http::Params& form);
  // The e-mail address for an access token, or nothing.
  std::optional<std::string> email_for(const std::string& access_token);

 private:
  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, PendingCode> codes_;
  std::map<std::string, IssuedToken> tokens_;
};

void add_routes(http::Router& server, std::shared_ptr<DevSignIn> state);

// True for http://HOST:PORT[/path] whose HOST is this machine by common/loopback.hpp's rule:
// http://127.0.0.1:PORT (any 127/8 address), http://localhost:PORT, http://[::1]:PORT.
bool is_loopback_redirect(const std::string& uri);

// True for a plain e-mail address of a test account (letters, digits, . _ + - before "@").
bool is_test_email(const std::string& email);

// An unsigned JWT with Google's ID token claims for the account.
std::string unsigned_id_token(const std::string& email, const std::string& audience,
                              std::int64_t issued_at);

}  // namespace kavun::services::devauth
