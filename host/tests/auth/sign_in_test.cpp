// Whole sign-ins on loopback: the host's listener, a test client playing the browser, and
// local stand-ins for Google's token and user-info endpoints.
#include <gtest/gtest.h>

#include <chrono>

#include "auth/auth_delivery.hpp"
#include "auth/callback_wait.hpp"
#include "auth/google_auth.hpp"
#include "auth/loopback_listener.hpp"
#include "auth/pkce.hpp"
#include "tests/auth/sign_in_peers.hpp"
#include "tests/support/recording_host.hpp"

namespace kavun::auth {
namespace {

using namespace std::chrono_literals;
using testing::browser_visit;
using testing::FakeGoogle;
using testing::query_pairs;

// The id and secret only have to match what the fake token endpoint records, so their form is
// irrelevant.
constexpr const char* kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.test";
constexpr const char* kSecret = "GOCSPX-test-secret";
constexpr const char* kBase = "http://localhost:3001";

// A complete request head ending in the blank line, as a browser following the redirect would
// send.
std::string redirect(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

// The state that the consent address of `host`'s sign-in number `index` carries.
std::string state_of(const kavun::testing::RecordingHost& host, size_t index = 0) {
  // Index selects which sign-in's opened address to read; at() throws if that sign-in never opened
  // a browser.
  for (const auto& [name, value] : query_pairs(host.opened_urls().at(index))) {
    if (name == "state") return value;
  }
  // No state parameter found, which makes any callback built from it fail the state check.
  return "";
}

// What Google's redirect for that sign-in asks for: `target` with the sign-in's state added.
std::string callback(const kavun::testing::RecordingHost& host, const std::string& target,
                     size_t index = 0) {
  // The target must already contain '?', since the state is appended with '&'.
  return redirect(target + "&state=" + state_of(host, index));
}

// Members are constructed in order, so the fake endpoints exist before the variables read their
// addresses, and the runtime is destroyed first.
class SignInTest : public ::testing::Test {
 protected:
  FakeGoogle google;
  kavun::testing::RecordingHost host;
  testing::TestRuntime runtime;  // stops before the host and the endpoints go away
  std::map<std::string, std::string> variables = {
      {"GOOGLE_OAUTH_CLIENT_ID", kClientId},
      {"GOOGLE_CLIENT_SECRET", kSecret},
      {"KAVUN_GOOGLE_TOKEN_URL", google.url("/token")},
      {"KAVUN_GOOGLE_USERINFO_URL", google.url("/userinfo")},
  };
  // The built-in client is empty, so every test relies on the variables unless it sets its own.
  SignInOptions options{.built_in = {}, .callback_limit = 60s};

  // Runs the command; answers its result text.
  Result<std::string> open() {
    return open_google_auth(host, runtime.context(), fixed_environment(variables), options);
  }

  // Runs the command and answers the listening port.
  int start() {
    // On failure this returns port 0 after recording the error, so the test continues and fails at
    // its own checks rather than crashing in stoi.
    auto opened = open();
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return 0;
    const std::string prefix = "Browser opened, listening on port ";
    EXPECT_EQ(opened->rfind(prefix, 0), 0u) << *opened;
    // The port is the number after the fixed prefix; stoi stops at the first non-digit.
    return std::stoi(opened->substr(prefix.size()));
  }

  // The one navigation script of the finished sign-in.
  std::string outcome_script() {
    // The script is the last thing a sign-in produces, so waiting for it means the sign-in has
    // finished.
    EXPECT_TRUE(host.wait_for_scripts(1, 60s));
    const auto scripts = host.scripts();
    EXPECT_EQ(scripts.size(), 1u);
    return scripts.empty() ? "" : scripts.front();
  }

  // The failure text delivered by event and navigation, checked to agree.
  std::string delivered_error() {
    // The event and the script must carry the same text: the script is rebuilt from the event's
    // payload and compared.
    const std::string script = outcome_script();
    const auto events = host.events();
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) return "";
    EXPECT_EQ(events[0].name, "google-auth-error");
    const std::string error = events[0].payload.get<std::string>();
    EXPECT_EQ(script, failure_script(kBase, error));
    return error;
  }
};

TEST_F(SignInTest, CodeFromTheRedirectBecomesTokensAndNavigation) {
  const int port = start();
  ASSERT_EQ(host.opened_urls().size(), 1u);
  // The consent address is read before the redirect, since its state and challenge are needed to
  // check the exchange.
  const auto consent = query_pairs(host.opened_urls()[0]);

  const auto page = browser_visit(port, callback(host, "/?code=4%2F0Ab&scope=email"));

  ASSERT_TRUE(page);
  // The browser gets the signed-in page.
  EXPECT_EQ(*page, signed_in_answer());
  EXPECT_EQ(outcome_script(),
            "window.location.href = 'http://localhost:3001/desktop-auth#id_token=eyJ.id.sig"
            "&access_token=ya29.access&email=user%40example.com';");
  const auto events = host.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "google-auth-result");
  EXPECT_EQ(events[0].payload_text,
            R"({"id_token":"eyJ.id.sig","access_token":"ya29.access","email":"user@example.com"})");

  // The consent page got the nine parameters, and the token request the matching verifier.
  ASSERT_EQ(consent.size(), 9u);
  // Index 8 is the state, 43 characters like any generated state.
  EXPECT_EQ(consent[8].second.size(), 43u);
  const std::string encoded_redirect = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(port);
  EXPECT_EQ(consent[1], (std::pair<std::string, std::string>{"redirect_uri", encoded_redirect}));
  const auto forms = google.token_forms();
  ASSERT_EQ(forms.size(), 1u);
  // A "?" is prefixed so query_pairs treats the whole form body as a query.
  const auto form = query_pairs("?" + forms[0]);
  ASSERT_EQ(form.size(), 6u);
  const std::string verifier = form[5].second;
  EXPECT_EQ(verifier.size(), 86u);
  // The challenge sent to the consent page must be derived from the verifier sent to the token
  // endpoint.
  EXPECT_EQ(consent[4].second, pkce_challenge(verifier));
  // The code arrives decoded as "4/0Ab" and is re-encoded in the form, so %2F appears again.
  EXPECT_EQ(forms[0], "code=4%2F0Ab&client_id=" + std::string(kClientId) +
                          "&client_secret=" + kSecret + "&redirect_uri=" + encoded_redirect +
                          "&grant_type=authorization_code&code_verifier=" + verifier);
  EXPECT_EQ(google.token_content_types(),
            std::vector<std::string>{"application/x-www-form-urlencoded"});
  // The user-info request uses the access token from the token reply as a bearer token.
  EXPECT_EQ(google.authorizations(), std::vector<std::string>{"Bearer ya29.access"});
  // One connection in the listener's life: the redirect address is gone now.
  EXPECT_EQ(browser_visit(port, redirect("/?code=again")), std::nullopt);
}

// Each case splits the request head at a different point. The third never sends the final "\n", so
// the head ends only when the write side closes.
TEST_F(SignInTest, RequestHeadSplitAcrossSegmentsStillCarriesItsCode) {
  // "STATE" stands for the sign-in's state.
  const std::vector<std::vector<std::string>> cases = {
      {"GET /?co", "de=4%2F0Ab&scope=email&state=STATE HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"GET /?code=abc&state=STATE HTTP/1.1\r\n", "Host: 127.0.0.1\r\n", "\r\n"},
      {"G", "ET /?state=STATE&code=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n\r"},  // ends with the stream
  };
  // The pieces are copied, so the STATE substitution does not alter the shared case table.
  for (auto pieces : cases) {
    // A fresh host per case means state_of index 0 is always this case's own sign-in.
    kavun::testing::RecordingHost case_host;
    auto opened =
        open_google_auth(case_host, runtime.context(), fixed_environment(variables), options);
    ASSERT_TRUE(opened) << opened.error();
    // The port is the last word of the result text.
    const int port = std::stoi(opened->substr(opened->rfind(' ') + 1));
    for (auto& piece : pieces) {
      if (const auto at = piece.find("STATE"); at != std::string::npos) {
        piece.replace(at, 5, state_of(case_host));
      }
    }

    // Every split yields the same signed-in page as an unsplit request.
    EXPECT_EQ(testing::browser_visit_in_pieces(port, pieces), signed_in_answer()) << pieces[0];

    ASSERT_TRUE(case_host.wait_for_scripts(1, 60s));
    ASSERT_EQ(case_host.events().size(), 1u);
    EXPECT_EQ(case_host.events()[0].name, "google-auth-result") << case_host.events()[0].payload;
  }
}

TEST_F(SignInTest, ConsentPageAddressCarriesNineParametersInOrder) {
  // An https override for the authorization endpoint is accepted and used as the base of the
  // consent address.
  variables["KAVUN_GOOGLE_AUTH_URL"] = "https://auth.example.test/o/oauth2/v2/auth";
  const int port = start();
  const std::string url = host.opened_urls().at(0);

  EXPECT_EQ(url.rfind("https://auth.example.test/o/oauth2/v2/auth?client_id=", 0), 0u) << url;
  std::vector<std::string> names;
  for (const auto& [name, value] : query_pairs(url)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope",
                                             "code_challenge", "code_challenge_method",
                                             "access_type", "prompt", "state"}));
  EXPECT_NE(url.find("&response_type=code&scope=openid%20email%20profile&code_challenge="),
            std::string::npos);
  EXPECT_NE(url.find("&code_challenge_method=S256&access_type=offline&prompt=select_account"),
            std::string::npos);
  // An empty connection fails the sign-in. delivered_error then waits for that outcome, so the
  // test ends only after the task has ended.
  browser_visit(port, "");  // ends the task
  delivered_error();
}

// In every case the browser's connection is closed with nothing written, and the error travels by
// event and script. The cases show the order of checks. A request with neither code nor error
// reports "No code" whatever its state. Any code or error needs exactly the sign-in's state: a
// missing, empty, guessed or extended state is a mismatch. An error with the right state wins over
// a bare code.
TEST_F(SignInTest, FailedCallbacksEndWithoutAnAnswerToTheBrowser) {
  struct Case {
    std::string request;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/?error=access_denied&state=STATE", "Google OAuth denied: access_denied"},
      {"/?error=access_denied&code&state=STATE", "Google OAuth denied: access_denied"},
      {"/favicon.ico", "No code in callback. Path: GET /favicon.ico HTTP/1.1"},
      {"/?Code=1", "No code in callback. Path: GET /?Code=1 HTTP/1.1"},
      {"", "No code in callback. Path: "},
      // Another local program connects first and tries to end the sign-in with its own text.
      {"/?code=theirs", kStateMismatch},
      {"/?code=theirs&state=", kStateMismatch},
      {"/?code=theirs&state=guess", kStateMismatch},
      {"/?error=access_denied", kStateMismatch},
      {"/?code=theirs&state=STATE-and-more", kStateMismatch},
  };
  for (const auto& c : cases) {
    kavun::testing::RecordingHost case_host;
    auto opened =
        open_google_auth(case_host, runtime.context(), fixed_environment(variables), options);
    ASSERT_TRUE(opened) << opened.error();
    const int port = std::stoi(opened->substr(opened->rfind(' ') + 1));
    std::string target = c.request;
    if (const auto at = target.find("STATE"); at != std::string::npos) {
      target.replace(at, 5, state_of(case_host));
    }

    // An empty target sends no bytes at all, closing the write side instead.
    EXPECT_EQ(browser_visit(port, target.empty() ? "" : redirect(target)), "") << target;

    ASSERT_TRUE(case_host.wait_for_scripts(1, 60s));
    ASSERT_EQ(case_host.events().size(), 1u);
    EXPECT_EQ(case_host.events()[0].name, "google-auth-error");
    EXPECT_EQ(case_host.events()[0].payload, c.error);
    EXPECT_EQ(case_host.scripts()[0], failure_script(kBase, c.error));
    // No second connection is taken.
    EXPECT_EQ(browser_visit(port, redirect("/?code=late")), std::nullopt);
  }
  // None of the failed callbacks reached the token endpoint.
  EXPECT_TRUE(google.token_forms().empty());
}

// A token reply's error member is reported whether the HTTP status is 400 or 200. Missing fields
// and unparsable bodies each have their own message, and a user-info body that is not JSON fails
// after a good token reply.
TEST_F(SignInTest, TokenReplyErrorsAreReportedWhateverTheStatus) {
  struct Case {
    FakeGoogle::Reply token;
    FakeGoogle::Reply userinfo;
    std::string error;  // a prefix for errors whose detail is the parser's
  };
  const FakeGoogle::Reply good_info{200, R"({"email":"a@b.c"})"};
  const std::vector<Case> cases = {
      {{400, R"({"error":"invalid_grant","error_description":"Bad Request"})"},
       good_info,
       "Token exchange error: invalid_grant — Bad Request"},
      {{200, R"({"error":"invalid_client"})"},
       good_info,
       "Token exchange error: invalid_client — "},
      {{200, R"({"access_token":"a"})"}, good_info, "No id_token in response"},
      {{200, R"({"id_token":"i"})"}, good_info, "No access_token in response"},
      {{502, "<html>Bad gateway</html>"}, good_info, "Token parse failed: "},
      {{200, R"({"id_token":"i","access_token":"a"})"},
       {200, "not json"},
       "UserInfo parse failed: "},
  };
  for (const auto& c : cases) {
    // The replies are set on the shared fake before each case's sign-in starts.
    google.set_token_reply(c.token);
    google.set_userinfo_reply(c.userinfo);
    kavun::testing::RecordingHost case_host;
    auto opened =
        open_google_auth(case_host, runtime.context(), fixed_environment(variables), options);
    ASSERT_TRUE(opened) << opened.error();
    const int port = std::stoi(opened->substr(opened->rfind(' ') + 1));

    // The browser gets the signed-in page as soon as a code arrived.
    EXPECT_EQ(browser_visit(port, callback(case_host, "/?code=abc")), signed_in_answer());

    ASSERT_TRUE(case_host.wait_for_scripts(1, 60s));
    ASSERT_EQ(case_host.events().size(), 1u);
    EXPECT_EQ(case_host.events()[0].name, "google-auth-error");
    const std::string error = case_host.events()[0].payload.get<std::string>();
    // An expected text ending in a space is only a prefix, with the parser's detail following.
    // "invalid_client — " ends in a space too, so it is also checked only as a prefix.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    if (c.error.back() != ' ') EXPECT_EQ(error, c.error);
  }
}

TEST_F(SignInTest, MissingEmailGivesEmptyEmail) {
  // The user-info reply has no email member.
  google.set_userinfo_reply({200, R"({"id":"1","verified_email":false})"});
  const int port = start();

  browser_visit(port, callback(host, "/?code=abc"));

  const std::string script = outcome_script();
  // The last nine characters are "&email=';", so the email value is empty but the key is still
  // present.
  EXPECT_EQ(script.substr(script.size() - 9), "&email=';");
  // The event payload carries an empty string, not a missing key.
  EXPECT_EQ(host.events().at(0).payload["email"], "");
}

TEST_F(SignInTest, FrontendBaseComesFromTheEnvironment) {
  variables["DESKTOP_FRONTEND_URL"] = "http://localhost:5173";
  const int port = start();

  browser_visit(port, callback(host, "/?code=abc"));

  EXPECT_EQ(outcome_script().rfind(
                "window.location.href = 'http://localhost:5173/desktop-auth#id_token=", 0),
            0u);
}

TEST_F(SignInTest, UnreachableTokenEndpointFailsTheRequest) {
  // A port that was just free: nothing listens there.
  const int closed_port = LoopbackListener::create()->port();
  variables["KAVUN_GOOGLE_TOKEN_URL"] =
      "http://127.0.0.1:" + std::to_string(closed_port) + "/token";
  const int port = start();

  browser_visit(port, callback(host, "/?code=abc"));

  // A connection failure is reported with its own prefix rather than as a parse error.
  EXPECT_EQ(delivered_error().rfind("Token request failed: ", 0), 0u);
}

TEST_F(SignInTest, NoBrowserWithinTheLimitTimesOut) {
  // A short limit makes the timeout fire quickly; the message text below stays the same whatever
  // the limit is.
  options.callback_limit = 100ms;
  const int port = start();

  EXPECT_EQ(delivered_error(), "OAuth timeout: browser did not complete login within 120 seconds");
  // After the timeout, the listener no longer accepts connections.
  EXPECT_EQ(browser_visit(port, redirect("/?code=late")), std::nullopt);
}

TEST_F(SignInTest, SilentBrowserConnectionAlsoTimesOut) {
  options.callback_limit = 300ms;
  const int port = start();
  // The connection is opened but nothing is sent, so the limit must also cover reading a request,
  // not just accepting one.
  const int silent = testing::connect_loopback(port);
  ASSERT_GE(silent, 0);

  // The silent socket is closed only after the timeout has been delivered.
  EXPECT_EQ(delivered_error(), "OAuth timeout: browser did not complete login within 120 seconds");
  ::close(silent);
}

TEST_F(SignInTest, EmptyCredentialsFailBeforeTheBrowserOpens) {
  struct Case {
    std::map<std::string, std::string> credentials;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"GOOGLE_OAUTH_CLIENT_ID", ""}, {"GOOGLE_CLIENT_SECRET", ""}},
       "Google OAuth not configured: set GOOGLE_OAUTH_CLIENT_ID"},
      {{{"GOOGLE_CLIENT_SECRET", ""}}, "Google OAuth not configured: set GOOGLE_CLIENT_SECRET"},
  };
  // Each case starts from the full configured set, with only the credentials overwritten.
  const auto configured = variables;
  for (const auto& c : cases) {
    variables = configured;
    for (const auto& [name, value] : c.credentials) variables[name] = value;
    auto opened = open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.error);
  }
  // Credentials are checked before any browser opens or event fires.
  EXPECT_TRUE(host.opened_urls().empty());
  EXPECT_TRUE(host.events().empty());
}

TEST_F(SignInTest, BuiltInClientIsUsedWithoutVariables) {
  variables.erase("GOOGLE_OAUTH_CLIENT_ID");
  variables.erase("GOOGLE_CLIENT_SECRET");
  // With both variables removed, the built-in client supplies the id and secret.
  options.built_in = {"built-in.apps.test", "built-in-secret"};
  const int port = start();

  browser_visit(port, callback(host, "/?code=abc"));
  outcome_script();

  // The first consent parameter is client_id.
  EXPECT_EQ(query_pairs(host.opened_urls().at(0)).at(0).second, "built-in.apps.test");
  // The built-in secret reaches the token form between two '&' separators.
  EXPECT_NE(google.token_forms().at(0).find("&client_secret=built-in-secret&"), std::string::npos);
}

TEST_F(SignInTest, BrowserThatCannotOpenFailsTheCommand) {
  // The host's open handler reports failure.
  host.on_open = [](const std::string&) -> Status<> { return fail("no handler for https"); };

  auto opened = open();

  ASSERT_FALSE(opened);
  // The open failure is returned with a prefix, and no sign-in events follow.
  EXPECT_EQ(opened.error(), "Failed to open browser: no handler for https");
  EXPECT_TRUE(host.events().empty());
}

// Each sign-in has its own port and state, and the second one's URL is index 1.
TEST_F(SignInTest, ParallelSignInsRunSideBySide) {
  const int first = start();
  const int second = start();
  ASSERT_NE(first, second);

  // Waiting for the first script before the second visit fixes the order in which the two events
  // are recorded.
  browser_visit(second, callback(host, "/?code=two", 1));
  ASSERT_TRUE(host.wait_for_scripts(1, 60s));
  browser_visit(first, callback(host, "/?error=access_denied", 0));
  ASSERT_TRUE(host.wait_for_scripts(2, 60s));

  const auto events = host.events();
  ASSERT_EQ(events.size(), 2u);
  // Events appear in completion order, so the second sign-in's result comes first.
  EXPECT_EQ(events[0].name, "google-auth-result");
  EXPECT_EQ(events[1].name, "google-auth-error");
}

}  // namespace
}  // namespace kavun::auth
