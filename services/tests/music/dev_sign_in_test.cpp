// The development sign-in stand-ins: off by default, the authorization page, the code and its
// PKCE check at the token endpoint, the user-info answer, and the ID token's form.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "common/base64.hpp"
#include "devauth/dev_sign_in.hpp"
#include "support/service_harness.hpp"

namespace kavun::services::testing {
namespace {

using nlohmann::json;

// An 86-character verifier, within PKCE's allowed length. Every test uses it, so the challenge in
// consent_query always matches it.
const std::string kVerifier(86, 'v');

std::string encode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~')
      out.push_back(c);
    else
      out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out;
}
const std::string kRedirect = "http://127.0.0.1:45678";

// The S256 challenge is the base64url of the verifier's SHA-256 digest. The token endpoint must
// recompute it from code_verifier for the exchange to succeed.
std::string challenge_of(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return kavun::base64url_encode(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

// A complete authorization query for dev-client, with the encoded redirect and kVerifier's
// challenge. Passing another redirect builds the refused cases below.
std::string consent_query(const std::string& redirect = kRedirect) {
  return "client_id=dev-client&redirect_uri=" + encode(redirect) +
         "&response_type=code&scope=openid%20email%20profile&code_challenge=" +
         challenge_of(kVerifier) + "&code_challenge_method=S256";
}

// Development sign-in keeps its codes in memory, so one backend is enough.
class DevSignInTest : public ::testing::Test {
 protected:
  // A non-empty unavailable() means the harness did not start. The assertion stops each test
  // before it touches the service.
  void SetUp() override { ASSERT_EQ(service_.unavailable(), ""); }

  // The default member initializer gives every test a fresh service with dev sign-in turned on.
  ServiceHarness service_{Backend::sqlite, {.adjust = [](Settings& s) { s.dev_sign_in = true; }}};

  // Approves the test account and gives the code from the redirect.
  std::string code_for(const std::string& email) {
    auto http = service_.client();
    // Approving with only the consent query and an email redirects to kRedirect with ?code=.
    auto approved = http.Get("/dev/oauth/approve?" + consent_query() + "&email=" + encode(email));
    EXPECT_TRUE(approved);
    EXPECT_EQ(approved->status, 302);
    const auto location = approved->get_header_value("Location");
    const std::string prefix = kRedirect + "?code=";
    // rfind(prefix, 0) == 0 is a starts-with test. Everything after the prefix is taken as the
    // code, since no state parameter follows here.
    EXPECT_EQ(location.rfind(prefix, 0), 0U) << location;
    return location.substr(prefix.size());
  }

  // Posts the form-encoded token request with the fixed client id and secret. The result is
  // returned unchecked, so tests can inspect refusals too.
  httplib::Result exchange(const std::string& code, const std::string& verifier) {
    auto http = service_.client();
    return http.Post("/dev/oauth/token", httplib::Params{{"code", code},
                                                         {"client_id", "dev-client"},
                                                         {"client_secret", "dev-secret"},
                                                         {"redirect_uri", kRedirect},
                                                         {"grant_type", "authorization_code"},
                                                         {"code_verifier", verifier}});
  }
};

// Without dev_sign_in the authorize route answers 404. Settings::load with an environment that has
// no values leaves the setting off.
TEST(DevSignInSetting, IsOffUnlessTurnedOn) {
  const ServiceHarness service(Backend::sqlite);
  ASSERT_EQ(service.unavailable(), "");
  auto http = service.client();
  auto result = http.Get("/dev/oauth/authorize?" + consent_query());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  auto settings = Settings::load({}, [](const std::string&) { return std::nullopt; });
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->dev_sign_in);
}

TEST(DevSignInSetting, RefusesToStartOnAnAddressOtherMachinesReach) {
  Settings settings;
  settings.listen_host = "0.0.0.0";
  settings.listen_port = 0;
  settings.dev_sign_in = true;
  settings.database =
      (std::filesystem::temp_directory_path() / "kavun-devauth-refused.sqlite3").string();
  auto service = Service::create(settings);
  ASSERT_FALSE(service);
  EXPECT_EQ(service.error(), "development sign-in needs a loopback listen address");
  // Removes the database path in case creation left a file behind.
  std::filesystem::remove(settings.database);
}

TEST_F(DevSignInTest, AuthorizationPageListsTestAccountsAndChecksTheRequest) {
  auto http = service_.client();
  auto page = http.Get("/dev/oauth/authorize?" + consent_query());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("dev@kavun.test"), std::string::npos);
  // Nothing may load except inline styles, and forms may post only to the service itself and the
  // checked redirect.
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
            "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' " + kRedirect);
  // Each case must get 400: a non-loopback HTTPS host, a private-network address, a userinfo part
  // that puts the real host after '@', and a query with a wrong client id and none of the PKCE
  // parameters.
  for (const std::string& bad :
       {consent_query("https://evil.example:1234"), consent_query("http://10.0.0.1:80"),
        consent_query("http://127.0.0.1:80@evil.example"),
        std::string("client_id=x&redirect_uri=http%3A%2F%2F127.0.0.1%3A1")}) {
    auto refused = http.Get("/dev/oauth/authorize?" + bad);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << bad;
  }
}

TEST_F(DevSignInTest, ThePagesOwnFormApprovesTheAccount) {
  auto http = service_.client();
  // The client's state goes through the page and back with the redirect, as Google's does.
  auto page = http.Get("/dev/oauth/authorize?" + consent_query() + "&state=St4te-_x");
  ASSERT_TRUE(page);
  // The hidden fields of the page's first form, submitted as the browser would.
  const std::regex hidden_field(R"re(type="hidden" name="([a-z_]+)" value="([^"]*)")re");
  // Only matches before the first </form> are used, so fields of any later form are not sent.
  const auto form_end = page->body.find("</form>");
  std::string query;
  for (std::sregex_iterator it(page->body.begin(), page->body.begin() + form_end, hidden_field),
       end;
       it != end; ++it) {
    query += (*it)[1].str() + "=" + encode((*it)[2].str()) + "&";
  }
  // The loop leaves a trailing '&', which joins the email parameter.
  auto approved = http.Get("/dev/oauth/approve?" + query + "email=dev%40kavun.test");
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->status, 302) << approved->body;
  const auto location = approved->get_header_value("Location");
  EXPECT_EQ(location.rfind(kRedirect + "?code=", 0), 0U);
  // The state the client sent comes back after the code, unchanged.
  EXPECT_TRUE(location.ends_with("&state=St4te-_x")) << location;
}

TEST_F(DevSignInTest, CodeTradesOnceForTokensWithTheRightVerifier) {
  const auto code = code_for("mai@kavun.test");
  // An 86-character verifier of the wrong letter fails the PKCE check with 400 invalid_grant.
  auto wrong = exchange(code, std::string(86, 'w'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(json::parse(wrong->body)["error"], "invalid_grant");
  // The failed try used the code up.
  auto late = exchange(code, kVerifier);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 400);

  // A new approval is needed because the first code is spent.
  const auto fresh = code_for("mai@kavun.test");
  auto tokens = exchange(fresh, kVerifier);
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->status, 200) << tokens->body;
  const auto body = json::parse(tokens->body);
  const auto id_token = body["id_token"].get<std::string>();
  // The claims are the base64url part between the first and last dots. For "h.c." the first dot is
  // at 1 and the last at 3, so one character is taken from position 2.
  const auto first_dot = id_token.find('.');
  const auto claims = json::parse(*kavun::base64url_decode(
      id_token.substr(first_dot + 1, id_token.rfind('.') - first_dot - 1)));
  EXPECT_EQ(claims["email"], "mai@kavun.test");
  EXPECT_EQ(claims["aud"], "dev-client");
  EXPECT_EQ(claims["email_verified"], true);
  EXPECT_EQ(id_token.back(), '.');  // unsigned

  auto http = service_.client();
  // The access token from the same answer unlocks userinfo, and an unknown bearer gets 401.
  auto info = http.Get("/dev/oauth/userinfo",
                       {{"Authorization", "Bearer " + body["access_token"].get<std::string>()}});
  ASSERT_TRUE(info);
  EXPECT_EQ(json::parse(info->body)["email"], "mai@kavun.test");
  auto unknown = http.Get("/dev/oauth/userinfo", {{"Authorization", "Bearer nope"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 401);
}

TEST_F(DevSignInTest, CancelRedirectsWithAnError) {
  auto http = service_.client();
  // deny=1 redirects with error=access_denied and no code. A given state is kept after the error.
  auto denied = http.Get("/dev/oauth/approve?" + consent_query() + "&deny=1");
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->get_header_value("Location"), kRedirect + "?error=access_denied");
  auto with_state = http.Get("/dev/oauth/approve?" + consent_query() + "&state=s1&deny=1");
  ASSERT_TRUE(with_state);
  EXPECT_EQ(with_state->get_header_value("Location"), kRedirect + "?error=access_denied&state=s1");
  // An email failing the test-email rule gets 400 instead of a redirect.
  auto odd = http.Get("/dev/oauth/approve?" + consent_query() + "&email=%3Cscript%3E");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->status, 400);
}

TEST(DevSignInRules, LoopbackRedirectsAndTestEmails) {
  for (const auto& [uri, ok] :
       std::vector<std::pair<std::string, bool>>{{"http://127.0.0.1:5000", true},
                                                 {"http://localhost:1/cb", true},
                                                 {"http://[::1]:8080", true},
                                                 {"https://127.0.0.1:5000", false},
                                                 {"http://127.0.0.1", false},
                                                 {"http://127.0.0.1:5000?x=1", false},
                                                 {"http://127.0.0.1.evil.example:5000", false}}) {
    EXPECT_EQ(devauth::is_loopback_redirect(uri), ok) << uri;
  }
  // Emails need an '@' with a dot in the domain ("a@b" fails) and no spaces or angle brackets.
  // Dots and '+' are fine in the local part.
  for (const auto& [email, ok] : std::vector<std::pair<std::string, bool>>{{"dev@kavun.test", true},
                                                                           {"a.b+c@x.y", true},
                                                                           {"no-at", false},
                                                                           {"a@b", false},
                                                                           {"a b@c.d", false},
                                                                           {"<x>@c.d", false}}) {
    EXPECT_EQ(devauth::is_test_email(email), ok) << email;
  }
}

}  // namespace
}  // namespace kavun::services::testing
