// Pure parts of the sign-in module: PKCE, consent address, redirect parsing, settings,
// token replies and the navigation scripts.
#include <gtest/gtest.h>

#include "auth/auth_delivery.hpp"
#include "auth/consent_url.hpp"
#include "auth/google_credentials.hpp"
#include "auth/google_endpoints.hpp"
#include "auth/pkce.hpp"
#include "auth/query_param.hpp"
#include "auth/text.hpp"
#include "auth/token_exchange.hpp"

namespace kavun::auth {
namespace {

// Accepts only the unpadded base64url alphabet, so any '+', '/', '=' or whitespace makes it false;
// an empty string also passes, so the length checks are done separately.
bool is_base64url(const std::string& text) {
  return text.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

// The challenge is 43 characters because a 32-byte SHA-256 digest is 256 bits, and 256 / 6 rounds
// up to 43 base64url characters with no padding.
TEST(PkceTest, VerifierAndChallengeHaveTheirForms) {
  auto pair = generate_pkce_pair();
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ(pair->verifier.size(), 86u);
  EXPECT_TRUE(is_base64url(pair->verifier)) << pair->verifier;
  EXPECT_EQ(pair->challenge.size(), 43u);
  EXPECT_TRUE(is_base64url(pair->challenge)) << pair->challenge;
  // Recomputing the challenge from the verifier shows that the pair is internally consistent and
  // not two independent random values.
  EXPECT_EQ(pair->challenge, pkce_challenge(pair->verifier));
  // A second call must produce a different verifier, so the source is random per call and not a
  // fixed or cached value.
  EXPECT_NE(generate_pkce_pair()->verifier, pair->verifier);
}

TEST(PkceTest, ChallengeMatchesTheStandardsExample) {
  // The worked example of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// The redirect address is percent-encoded (':' becomes %3A and '/' becomes %2F), and the scope's
// spaces become %20 rather than '+'. The state goes in unchanged because '-' and '_' are
// unreserved characters.
TEST(ConsentUrlTest, NineParametersInOrderWithEncodedRedirectAndState) {
  EXPECT_EQ(
      build_consent_url("https://accounts.google.com/o/oauth2/v2/auth",
                        "123-abc.apps.googleusercontent.com", "http://127.0.0.1:54321", "CHALLENGE",
                        "St4te-_x"),
      "https://accounts.google.com/o/oauth2/v2/auth?client_id=123-abc.apps.googleusercontent.com"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A54321&response_type=code"
      "&scope=openid%20email%20profile&code_challenge=CHALLENGE&code_challenge_method=S256"
      "&access_type=offline&prompt=select_account&state=St4te-_x");
}

// Thirty-two bytes encode to 43 unpadded base64url characters, the same length as the challenge.
TEST(SignInStateTest, IsFreshBase64UrlOf32RandomBytes) {
  const auto state = generate_sign_in_state();
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->size(), 43u);
  EXPECT_EQ(
      state->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  // Each call must give a new state, so two sign-ins can never share one.
  EXPECT_NE(*generate_sign_in_state(), *state);
}

TEST(QueryParamTest, ReadsTheRedirectTarget) {
  struct Case {
    std::string request;
    std::string name;
    std::optional<std::string> expected;
  };
  // The cases show the rules. Names are case-sensitive. A bare "code" with no '=' is skipped. The
  // first of two duplicates wins. A '?' inside the query does not start a new pair. Only the first
  // '=' splits a pair. '+' is not turned into a space. Malformed or truncated escapes are kept
  // literally, while valid ones decode. A value whose decoded bytes are not valid UTF-8 becomes
  // empty. Only the first request line is searched, and the gap before the target may be any run
  // of whitespace.
  const std::vector<Case> cases = {
      {"GET /?code=4%2F0Ab&scope=email HTTP/1.1\r\nHost: x\r\n\r\n", "code", "4/0Ab"},
      {"GET /?code=4%2F0Ab&scope=email HTTP/1.1\r\n", "scope", "email"},
      {"GET /?error=access_denied HTTP/1.1\r\n", "error", "access_denied"},
      {"GET /?error=access_denied HTTP/1.1\r\n", "code", std::nullopt},
      {"GET /?Code=1 HTTP/1.1", "code", std::nullopt},
      {"GET /?code&code=2 HTTP/1.1", "code", "2"},
      {"GET /?code=1&code=2 HTTP/1.1", "code", "1"},
      {"GET /?a=1?code=2 HTTP/1.1", "code", std::nullopt},
      {"GET /?code=a=b HTTP/1.1", "code", "a=b"},
      {"GET /?code=a+b%2 HTTP/1.1", "code", "a+b%2"},
      {"GET /?code=%zz%41 HTTP/1.1", "code", "%zzA"},
      {"GET /?code=%C3%A9 HTTP/1.1", "code", "\xC3\xA9"},
      {"GET /?code=%FF%FE HTTP/1.1", "code", ""},
      {"GET /?code= HTTP/1.1", "code", ""},
      {"GET   /?code=x   HTTP/1.1", "code", "x"},
      {"GET\t/?code=x HTTP/1.1", "code", "x"},
      {"GET\xC2\xA0/?code=x HTTP/1.1", "code", "x"},
      {"GET /favicon.ico HTTP/1.1\r\n", "code", std::nullopt},
      {"GET\r\n/?code=x HTTP/1.1", "code", std::nullopt},
      {"\r\nGET /?code=x HTTP/1.1", "code", std::nullopt},
      {"", "code", std::nullopt},
  };
  // The request is streamed on failure so the failing case can be told apart in a loop of
  // twenty-one.
  for (const auto& c : cases) {
    EXPECT_EQ(extract_query_param(c.request, c.name), c.expected) << c.request;
  }
}

// Only one trailing carriage return is stripped, so "\r\r\n" leaves one behind. A lone "\n" gives
// an empty line, while empty input gives no line at all.
TEST(QueryParamTest, FirstLineDropsOneCarriageReturn) {
  EXPECT_EQ(first_request_line("GET / HTTP/1.1\r\nHost: x"), "GET / HTTP/1.1");
  EXPECT_EQ(first_request_line("GET / HTTP/1.1\r\r\n"), "GET / HTTP/1.1\r");
  EXPECT_EQ(first_request_line("GET / HTTP/1.1"), "GET / HTTP/1.1");
  EXPECT_EQ(first_request_line("\n"), "");
  EXPECT_EQ(first_request_line(""), std::nullopt);
}

// The fallback client, used wherever a variable is absent.
const GoogleCredentials kBuiltIn{"built-in-id.apps.googleusercontent.com", "built-in-secret"};

TEST(CredentialsTest, BuiltInClientWithoutVariables) {
  // fixed_environment serves lookups from the given map, so this call sees no variables at all.
  auto credentials = get_google_credentials(fixed_environment({}), kBuiltIn);
  ASSERT_TRUE(credentials) << credentials.error();
  EXPECT_EQ(credentials->client_id, kBuiltIn.client_id);
  EXPECT_EQ(credentials->client_secret, kBuiltIn.client_secret);
  // With no frontend variable, the base defaults to the local port 3001.
  EXPECT_EQ(get_frontend_base(fixed_environment({})), "http://localhost:3001");
}

TEST(CredentialsTest, VariablesOverrideAndEmptyOnesAreRefused) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::string expected;  // "id/secret" or the error
  };
  // Variables are resolved one by one. A set id keeps the built-in secret. A variable that is
  // present but empty is refused rather than treated as absent, and the id is checked before the
  // secret.
  const std::vector<Case> cases = {
      {{{"GOOGLE_OAUTH_CLIENT_ID", "env-id"}, {"GOOGLE_CLIENT_SECRET", "env-secret"}},
       "env-id/env-secret"},
      {{{"GOOGLE_OAUTH_CLIENT_ID", "env-id"}}, "env-id/built-in-secret"},
      {{{"GOOGLE_OAUTH_CLIENT_ID", ""}, {"GOOGLE_CLIENT_SECRET", ""}},
       "Google OAuth not configured: set GOOGLE_OAUTH_CLIENT_ID"},
      {{{"GOOGLE_CLIENT_SECRET", ""}}, "Google OAuth not configured: set GOOGLE_CLIENT_SECRET"},
  };
  for (const auto& c : cases) {
    auto credentials = get_google_credentials(fixed_environment(c.variables), kBuiltIn);
    EXPECT_EQ(credentials ? credentials->client_id + "/" + credentials->client_secret
                          : credentials.error(),
              c.expected);
  }
  // With no variables and an empty built-in client, resolution fails.
  EXPECT_FALSE(get_google_credentials(fixed_environment({}), GoogleCredentials{}));
}

TEST(CredentialsTest, FrontendBaseFromTheEnvironment) {
  EXPECT_EQ(
      get_frontend_base(fixed_environment({{"DESKTOP_FRONTEND_URL", "http://localhost:5173"}})),
      "http://localhost:5173");
}

// Without override variables, all three endpoints are Google's public addresses.
TEST(EndpointsTest, GooglesAddressesByDefault) {
  const auto endpoints = resolve_google_endpoints(fixed_environment({}));
  EXPECT_EQ(endpoints.authorization, "https://accounts.google.com/o/oauth2/v2/auth");
  EXPECT_EQ(endpoints.token, "https://oauth2.googleapis.com/token");
  EXPECT_EQ(endpoints.userinfo, "https://www.googleapis.com/oauth2/v2/userinfo");
}

TEST(EndpointsTest, OverridesMustStayEncryptedOrOnThisMachine) {
  struct Case {
    std::string url;
    bool allowed;
  };
  // https is accepted for any host. Plain http is accepted only for loopback: 127.x addresses,
  // localhost and [::1]. A host that merely begins with "127." is refused, as are other schemes
  // and unparsable text.
  const std::vector<Case> cases = {
      {"https://auth.example.test/token", true},
      {"http://127.0.0.1:8080/token", true},
      {"http://127.0.0.2/token", true},
      {"http://localhost:9/token", true},
      {"http://[::1]:9/token", true},
      {"http://auth.example.test/token", false},
      {"http://127.example.test/token", false},
      {"ftp://127.0.0.1/token", false},
      {"not a url", false},
  };
  // A refused override is not an error. The token endpoint silently keeps Google's default
  // address.
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_endpoint(c.url), c.allowed) << c.url;
    const auto endpoints =
        resolve_google_endpoints(fixed_environment({{"KAVUN_GOOGLE_TOKEN_URL", c.url}}));
    EXPECT_EQ(endpoints.token, c.allowed ? c.url : "https://oauth2.googleapis.com/token") << c.url;
  }
}

// String members are read. The numeric expires_in is ignored, and a JSON null error reads as
// absent. Non-JSON text, a top-level array and a wrong-typed id_token are all rejected.
TEST(TokenResponseTest, ReadsTextMembersAndIgnoresOthers) {
  auto parsed = parse_token_response(
      R"({"id_token":"i","access_token":"a","refresh_token":"r","expires_in":3599,"error":null})");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->id_token, "i");
  EXPECT_EQ(parsed->access_token, "a");
  EXPECT_EQ(parsed->error, std::nullopt);
  EXPECT_FALSE(parse_token_response("<html>"));
  EXPECT_FALSE(parse_token_response("[]"));
  EXPECT_FALSE(parse_token_response(R"({"id_token":5})"));
  // A user-info reply without an email parses successfully with the email left empty.
  EXPECT_EQ(parse_user_info_response(R"({"id":"1"})")->email, std::nullopt);
}

// Fragment values keep the unreserved characters ". - _ ~" but encode '/', '+', '=' and '@'. The
// fragment is used so the tokens stay out of any request sent to the frontend.
TEST(DeliveryTest, ScriptsCarryTheOutcomeInTheFragment) {
  EXPECT_EQ(success_script("http://localhost:3001", {"a.b-c_d~", "ya29/+=", "me+x@example.com"}),
            "window.location.href = 'http://localhost:3001/desktop-auth#id_token=a.b-c_d~"
            "&access_token=ya29%2F%2B%3D&email=me%2Bx%40example.com';");
  // An empty email is still emitted as "email=", so the fragment always has the same three keys.
  EXPECT_EQ(success_script("http://localhost:3001", {"i", "a", ""}),
            "window.location.href = "
            "'http://localhost:3001/desktop-auth#id_token=i&access_token=a&email=';");
  // The failure script ends with "; " including a trailing space, while the success script ends
  // without one.
  EXPECT_EQ(
      failure_script("http://localhost:3001", "Google OAuth denied: access_denied"),
      "window.location.href = "
      "'http://localhost:3001/desktop-auth#error=Google%20OAuth%20denied%3A%20access_denied'; ");
  // A single quote in the base is escaped with a backslash, so the address stays inside one
  // JavaScript string literal.
  EXPECT_EQ(failure_script("http://x/'+alert(1)+'", "e"),
            "window.location.href = 'http://x/\\'+alert(1)+\\'/desktop-auth#error=e'; ");
  // Keys appear in the order id_token, access_token, email, as the event payload test below also
  // expects.
  EXPECT_EQ(auth_result_json({"i", "a", "e"}).dump(),
            R"({"id_token":"i","access_token":"a","email":"e"})");
}

// The cut counts characters, not bytes: two of "ééé" are four bytes, and a limit longer than the
// text returns it whole.
TEST(TextTest, CharacterCut) {
  EXPECT_EQ(first_characters("123456789012345", 12), "123456789012");
  EXPECT_EQ(first_characters("short", 12), "short");
  EXPECT_EQ(first_characters("ééé", 2), "éé");
}

}  // namespace
}  // namespace kavun::auth
