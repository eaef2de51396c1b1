/*
 * Trades the authorization code for tokens and the user's email. exchange_code_for_tokens posts
 * the form from token_form to the token endpoint and checks the reply with parse_token_response.
 * It then requests the userinfo endpoint with the access token as a bearer and reads the email
 * with parse_user_info_response. Both requests come from sign_in_request with the same time and
 * size bounds, and each failure text names the step that failed.
 */
#include "auth/token_exchange.hpp"

#include <nlohmann/json.hpp>

#include "common/logging.hpp"
#include "common/percent_encoding.hpp"
#include "http/fetch_async.hpp"

namespace kavun::auth {
namespace {

using Json = nlohmann::json;

// The object's text member `name`: nothing when absent or null, an error when not a text.
Result<std::optional<std::string>> optional_text(const Json& object, const char* name) {
  const auto found = object.find(name);
  // A missing member and an explicit null both read as absent. Any other non-text type fails the
  // whole parse.
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) {
    return fail(std::string("invalid type: ") + found->type_name() + " for `" + name +
                "`, expected a string");
  }
  return std::optional<std::string>(found->get<std::string>());
}

Result<Json> parse_object(const std::string& body) {
  Json parsed;
  try {
    // Only parse errors are caught; a body that is not JSON fails with nlohmann's own message.
    parsed = Json::parse(body);
  } catch (const Json::parse_error& error) {
    return fail(error.what());
  }
  // A body of [1], for example, fails with "invalid type: array, expected an object".
  if (!parsed.is_object()) {
    return fail(std::string("invalid type: ") + parsed.type_name() + ", expected an object");
  }
  return parsed;
}

std::string token_form(const TokenRequest& request) {
  // Every variable value is form-encoded, while grant_type is fixed text. The verifier proves this
  // request comes from the client that sent the challenge.
  return "code=" + form_encode(request.code) + "&client_id=" + form_encode(request.client_id) +
         "&client_secret=" + form_encode(request.client_secret) +
         "&redirect_uri=" + form_encode(request.redirect_uri) +
         "&grant_type=authorization_code&code_verifier=" + form_encode(request.verifier);
}

}  // namespace

Result<TokenResponse> parse_token_response(const std::string& body) {
  auto object = parse_object(body);
  if (!object) return fail(object.error());
  TokenResponse response;
  // Each pair ties a member name to the field it fills, so the loop reads all four names, and the
  // first one of the wrong type stops the parse.
  for (auto [name, member] :
       {std::pair{"id_token", &response.id_token},
        std::pair{"access_token", &response.access_token}, std::pair{"error", &response.error},
        std::pair{"error_description", &response.error_description}}) {
    auto value = optional_text(*object, name);
    if (!value) return fail(value.error());
    *member = std::move(*value);
  }
  return response;
}

Result<UserInfoResponse> parse_user_info_response(const std::string& body) {
  auto object = parse_object(body);
  if (!object) return fail(object.error());
  auto email = optional_text(*object, "email");
  if (!email) return fail(email.error());
  // A reply without email still succeeds, and the email becomes empty text in the final result.
  return UserInfoResponse{std::move(*email)};
}

namespace {

// Google's replies are a few KiB; a bound on the whole transfer keeps an endpoint that never
// answers from holding a sign-in forever. Local test peers speak plain http.
http::FetchRequest sign_in_request(const std::string& url) {
  http::FetchRequest request;
  request.url = url;
  request.allow_plain_http = url.starts_with("http://");
  request.total_limit = std::chrono::seconds(60);
  // The whole transfer is bounded to 60 seconds, and max_kept_body is set to 1048576 bytes.
  request.max_kept_body = 1024 * 1024;
  return request;
}

}  // namespace

asio::awaitable<Result<AuthResult>> exchange_code_for_tokens(TokenRequest request,
                                                             TokenEndpoints endpoints) {
  logging::module("google_auth")->info("Exchanging code for tokens...");
  auto token_post = sign_in_request(endpoints.token);
  token_post.form_body = token_form(request);
  auto token_reply = co_await http::fetch_async(std::move(token_post));
  if (!token_reply) co_return fail("Token request failed: " + token_reply.error());
  auto tokens = parse_token_response(token_reply->body);
  if (!tokens) co_return fail("Token parse failed: " + tokens.error());
  // An error member takes precedence over any tokens in the same reply. For example, invalid_grant
  // with no description gives "Token exchange error: invalid_grant — ".
  if (tokens->error) {
    co_return fail("Token exchange error: " + *tokens->error + " \u2014 " +
                   tokens->error_description.value_or(""));
  }
  // Both tokens are required, and the id token is checked first.
  if (!tokens->id_token) co_return fail("No id_token in response");
  if (!tokens->access_token) co_return fail("No access_token in response");

  auto info_get = sign_in_request(endpoints.userinfo);
  // The access token just received authorizes the userinfo request.
  info_get.headers.push_back("Authorization: Bearer " + *tokens->access_token);
  auto info_reply = co_await http::fetch_async(std::move(info_get));
  if (!info_reply) co_return fail("UserInfo request failed: " + info_reply.error());
  auto info = parse_user_info_response(info_reply->body);
  if (!info) co_return fail("UserInfo parse failed: " + info.error());
  // Both tokens are moved into the result, along with the email or empty text.
  co_return AuthResult{std::move(*tokens->id_token), std::move(*tokens->access_token),
                       info->email.value_or("")};
}

}  // namespace kavun::auth
