/*
 * Serves the development OAuth flow's routes and keeps its state. authorize checks the request and
 * returns a page whose forms send the same parameters on to approve. approve redirects to the
 * loopback URI with an error or with a one-time code stored by issue_code. The token route passes
 * the posted form to exchange, which spends the code, checks the client, the redirect and the PKCE
 * verifier, and records an access token. userinfo finds that token through email_for. One mutex
 * guards both maps, and the injected clock decides every expiry.
 */
#include "devauth/dev_sign_in.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <regex>

#include "common/base64.hpp"
#include "common/logging.hpp"
#include "common/loopback.hpp"
#include "common/percent_encoding.hpp"
#include "core/clock.hpp"
#include "core/reply.hpp"

namespace kavun::services::devauth {
namespace {

constexpr const char* kModule = "dev_sign_in";
// A code lives five minutes. An access token lives one hour, which matches expires_in 3600 and the
// ID token's exp.
constexpr auto kCodeLifetime = std::chrono::minutes(5);
constexpr auto kTokenLifetime = std::chrono::hours(1);

std::string random_token(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // Throws instead of returning a token when OpenSSL's generator fails.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return kavun::base64url_encode(raw);
}

// PKCE S256: the base64url of the verifier's SHA-256. It is compared with the stored challenge,
// and it also gives the ID token's stable subject.
std::string s256(const std::string& verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return kavun::base64url_encode(std::string(digest.begin(), digest.end()));
}

// Escapes the characters that could close an attribute value or start markup, because the hidden
// fields echo request parameters back into the page.
std::string html_escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TokenAnswer oauth_error(int status, const std::string& error, const std::string& description) {
  return {status, Json{{"error", error}, {"error_description", description}}.dump()};
}

// The authorization request's own parameters, checked; the text of the first problem.
std::string check_request(const http::Request& request) {
  // Checks run in order and stop at the first failure. state is never checked, because it is only
  // echoed back.
  if (request.get_param_value("client_id").empty()) return "client_id is missing";
  if (!is_loopback_redirect(request.get_param_value("redirect_uri"))) {
    return "redirect_uri must be a loopback http address";
  }
  // A missing response_type is accepted; if present, it must be code.
  if (request.has_param("response_type") && request.get_param_value("response_type") != "code") {
    return "only response_type=code is supported";
  }
  if (request.get_param_value("code_challenge_method") != "S256") {
    return "code_challenge_method must be S256";
  }
  // 43 characters is the length of an unpadded base64url SHA-256. regex_match requires the whole
  // value to match.
  static const std::regex kChallenge("[A-Za-z0-9_-]{43}");
  if (!std::regex_match(request.get_param_value("code_challenge"), kChallenge)) {
    return "code_challenge must be 43 base64url characters";
  }
  return {};
}

void bad_request(http::Response& response, const std::string& text) {
  response.status = 400;
  response.set_content("Development sign-in: " + text + "\n", "text/plain; charset=utf-8");
}

// Carries one request parameter on to approve, escaped. A missing parameter becomes an empty
// value.
std::string hidden(const http::Request& request, const char* name) {
  return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
         html_escape(request.get_param_value(name)) + "\">";
}

// Three forms submit to approve: a button per fixed test account, a free e-mail field, and a
// Cancel form that adds deny=1.
std::string account_page(const http::Request& request) {
  std::string fields = hidden(request, "client_id") + hidden(request, "redirect_uri") +
                       hidden(request, "code_challenge") +
                       hidden(request, "code_challenge_method") + hidden(request, "state");
  std::string buttons;
  for (const char* email : {"dev@kavun.test", "alice@kavun.test", "bob@kavun.test"}) {
    buttons += "<button name=\"email\" value=\"" + std::string(email) + "\">" + email + "</button>";
  }
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Kavun development "
         "sign-in</title><style>body{font-family:sans-serif;background:#0f0f17;color:#eee;"
         "max-width:420px;margin:60px auto}button{display:block;width:100%;margin:8px 0;"
         "padding:10px;border-radius:8px;border:0;background:#4f46e5;color:#fff;font-size:15px}"
         "input[type=email]{width:100%;padding:8px;box-sizing:border-box}p{color:#9ca3af}"
         "</style></head><body><h2>Development sign-in</h2><p>Local test accounts only: the "
         "tokens made here work with the Firebase Auth emulator, never with a real project."
         "</p><form method=\"get\" action=\"/dev/oauth/approve\">" +
         fields + buttons + "</form><form method=\"get\" action=\"/dev/oauth/approve\">" + fields +
         "<p>Another test account:</p><input type=\"email\" name=\"email\" required "
         "placeholder=\"name@kavun.test\"><button>Sign in</button></form><form method=\"get\" "
         "action=\"/dev/oauth/approve\">" +
         fields +
         "<input type=\"hidden\" name=\"deny\" value=\"1\"><button>Cancel</button></form>"
         "</body></html>";
}

void authorize(const http::Request& request, http::Response& response) {
  if (auto problem = check_request(request); !problem.empty())
    return bad_request(response, problem);
  // The approval's redirect to the loopback address counts as a form target too.
  const auto redirect = request.get_param_value("redirect_uri");
  const auto origin = redirect.substr(0, redirect.find('/', std::string("http://").size()));
  response.set_header(
      "Content-Security-Policy",
      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' " + origin);
  response.set_header("Cache-Control", "no-store");
  response.set_content(account_page(request), "text/html; charset=utf-8");
}

void approve(DevSignIn& state, const http::Request& request, http::Response& response) {
  // The checks run again because approve can be requested directly, without the page.
  if (auto problem = check_request(request); !problem.empty())
    return bad_request(response, problem);
  const auto redirect = request.get_param_value("redirect_uri");
  const char* joiner = redirect.find('?') == std::string::npos ? "?" : "&";
  // The client's state goes back with the redirect, as Google sends it.
  const std::string client_state =
      request.has_param("state")
          ? "&state=" + percent_encode_component(request.get_param_value("state"))
          : "";
  // deny is tested before the e-mail, so Cancel needs no address and issues no code.
  if (request.has_param("deny")) {
    response.set_redirect(redirect + joiner + "error=access_denied" + client_state);
    return;
  }
  const auto email = request.get_param_value("email");
  if (!is_test_email(email)) return bad_request(response, "not a usable e-mail address");
  // The code keeps the client, redirect and challenge for exchange to match; issue_code sets
  // expires.
  const auto code = state.issue_code(PendingCode{request.get_param_value("client_id"),
                                                 redirect,
                                                 request.get_param_value("code_challenge"),
                                                 email,
                                                 {}});
  logging::module(kModule)->info("development sign-in approved for {}", email);
  response.set_redirect(redirect + joiner + "code=" + code + client_state);
}

void token(DevSignIn& state, const http::Request& request, http::Response& response) {
  // The host posts a form; the server has already read it into the parameters.
  const auto answer = state.exchange(request.params);
  response.status = answer.status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(answer.body, "application/json; charset=utf-8");
}

void userinfo(DevSignIn& state, const http::Request& request, http::Response& response) {
  const auto header = request.get_header_value("Authorization");
  const std::string bearer = "Bearer ";
  std::optional<std::string> email;
  // rfind at 0 tests the prefix, case-sensitively. Without "Bearer ", email stays empty and the
  // answer is 401.
  if (header.rfind(bearer, 0) == 0) email = state.email_for(header.substr(bearer.size()));
  if (!email) {
    response.status = 401;
    response.set_content(Json{{"error", "invalid_token"}}.dump(), "application/json");
    return;
  }
  const auto name = email->substr(0, email->find('@'));
  response.set_content(
      Json{{"id", "dev-" + name}, {"email", *email}, {"verified_email", true}, {"name", name}}
          .dump(),
      "application/json; charset=utf-8");
}

}  // namespace

bool is_loopback_redirect(const std::string& uri) {
  // Group 1 is the host: a bracketed IPv6 literal, or a name or IPv4 address. The port has one to
  // five digits. The path allows only letters, digits and / _ . -, so a query or fragment fails
  // the match.
  static const std::regex kRedirect(
      R"(http://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+):\d{1,5}(/[A-Za-z0-9/_.-]*)?)");
  std::smatch match;
  return std::regex_match(uri, match, kRedirect) && is_loopback_host(match[1].str());
}

bool is_test_email(const std::string& email) {
  static const std::regex kEmail(
      R"([A-Za-z0-9._+-]{1,64}@[A-Za-z0-9-]{1,63}(\.[A-Za-z0-9-]{1,63})+)");
  // The regex needs at least one dot after '@', so dev@localhost fails. The whole address is
  // capped at 254 characters.
  return email.size() <= 254 && std::regex_match(email, kEmail);
}

std::string unsigned_id_token(const std::string& email, const std::string& audience,
                              std::int64_t issued_at) {
  const auto name = email.substr(0, email.find('@'));
  // alg none and the empty part after the last dot make the token unsigned. sub is dev- plus 20
  // characters of the address's S256, the same for each sign-in of one address. exp is iat plus
  // 3600.
  const Json header{{"alg", "none"}, {"typ", "JWT"}};
  const Json claims{{"iss", "https://accounts.google.com"},
                    {"aud", audience},
                    {"azp", audience},
                    {"sub", "dev-" + s256(email).substr(0, 20)},
                    {"email", email},
                    {"email_verified", true},
                    {"name", name},
                    {"iat", issued_at},
                    {"exp", issued_at + 3600}};
  return kavun::base64url_encode(header.dump()) + "." + kavun::base64url_encode(claims.dump()) +
         ".";
}

DevSignIn::DevSignIn(Clock clock) : clock_(std::move(clock)) {}

std::string DevSignIn::issue_code(PendingCode pending) {
  // The random code and its expiry are made before locking, so only map work holds the mutex.
  auto code = random_token(32);
  pending.expires = clock_() + kCodeLifetime;
  std::lock_guard lock(mutex_);
  // Expired codes are dropped whenever a new one is made, so the map stays small.
  std::erase_if(codes_, [&](const auto& entry) { return entry.second.expires < clock_(); });
  codes_[code] = std::move(pending);
  return code;
}

TokenAnswer DevSignIn::exchange(const http::Params& form) {
  const auto value = [&](const char* name) {
    const auto found = form.find(name);
    return found == form.end() ? std::string() : found->second;
  };
  // The grant type is checked before the code is looked up, so a wrong grant type leaves the code
  // usable.
  if (value("grant_type") != "authorization_code") {
    return oauth_error(400, "unsupported_grant_type", "only authorization_code is supported");
  }
  PendingCode pending;
  {
    std::lock_guard lock(mutex_);
    const auto found = codes_.find(value("code"));
    if (found == codes_.end()) return oauth_error(400, "invalid_grant", "unknown or used code");
    pending = found->second;
    codes_.erase(found);  // a code is good for one exchange, right or wrong
  }
  // Expiry, client, redirect and verifier are checked after the erase, so a failure on any of them
  // spends the code.
  if (pending.expires < clock_()) return oauth_error(400, "invalid_grant", "the code expired");
  if (pending.client_id != value("client_id") || pending.redirect_uri != value("redirect_uri")) {
    return oauth_error(400, "invalid_grant", "client_id or redirect_uri does not match");
  }
  if (s256(value("code_verifier")) != pending.challenge) {
    return oauth_error(400, "invalid_grant", "code_verifier does not match the challenge");
  }
  const auto access = random_token(32);
  {
    std::lock_guard lock(mutex_);
    // Expired tokens are pruned each time a token is issued, as codes are.
    std::erase_if(tokens_, [&](const auto& entry) { return entry.second.expires < clock_(); });
    tokens_[access] = IssuedToken{pending.email, clock_() + kTokenLifetime};
  }
  // The ID token's times come from now_seconds, not from the injected steady clock that decides
  // expiry here.
  const auto now = now_seconds();
  return {200, Json{{"access_token", access},
                    {"id_token", unsigned_id_token(pending.email, pending.client_id, now)},
                    {"token_type", "Bearer"},
                    {"expires_in", 3600},
                    {"scope", "openid email profile"}}
                   .dump()};
}

std::optional<std::string> DevSignIn::email_for(const std::string& access_token) {
  std::lock_guard lock(mutex_);
  const auto found = tokens_.find(access_token);
  // Expired tokens can stay in the map until the next exchange prunes them, so expiry is checked
  // here too.
  if (found == tokens_.end() || found->second.expires < clock_()) return std::nullopt;
  return found->second.email;
}

// authorize needs no state. The other three handlers each hold a copy of the shared_ptr, which
// keeps DevSignIn alive while the router keeps them.
void add_routes(http::Router& server, std::shared_ptr<DevSignIn> state) {
  server.Get("/dev/oauth/authorize", [](const http::Request& request, http::Response& response) {
    authorize(request, response);
  });
  server.Get("/dev/oauth/approve", [state](const http::Request& request, http::Response& response) {
    approve(*state, request, response);
  });
  server.Post("/dev/oauth/token", [state](const http::Request& request, http::Response& response) {
    token(*state, request, response);
  });
  server.Get("/dev/oauth/userinfo",
             [state](const http::Request& request, http::Response& response) {
               userinfo(*state, request, response);
             });
}

}  // namespace kavun::services::devauth
