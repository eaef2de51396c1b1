// A whole Google sign-in through the real program: the page invokes open_google_auth, the
// desktop's default browser for web links is a stand-in that follows the consent address to a
// local authorization endpoint, which redirects to the host's loopback listener; the host
// trades the code at local token and user-info endpoints and sends the window to
// "/desktop-auth" with the tokens in the fragment.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "common/percent_encoding.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/local_http_server.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";

std::string base64url_sha256(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char encoded[sodium_base64_ENCODED_LEN(sizeof(digest), sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(encoded, sizeof(encoded), digest, sizeof(digest),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return encoded;
}

// Google's three endpoints on 127.0.0.1: the consent page redirects straight back with a code
// and the sign-in's state,
// the token endpoint checks the PKCE verifier against the challenge the consent page got.
class FakeGoogleAccounts {
 public:
  FakeGoogleAccounts() : server_([this](httplib::Server& server) { add_routes(server); }) {}

  [[nodiscard]] std::string url(const std::string& path) const { return server_.url(path); }

 private:
  void add_routes(httplib::Server& server) {
    server.Get("/o/oauth2/v2/auth",
               [this](const httplib::Request& request, httplib::Response& response) {
                 const std::lock_guard lock(mutex_);
                 challenge_ = request.get_param_value("code_challenge");
                 response.set_redirect(request.get_param_value("redirect_uri") +
                                       "/?code=4%2F0Ab&scope=email&state=" +
                                       percent_encode_component(request.get_param_value("state")));
               });
    server.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      const bool verified =
          request.get_param_value("code") == "4/0Ab" &&
          base64url_sha256(request.get_param_value("code_verifier")) == challenge_;
      response.status = verified ? 200 : 400;
      response.set_content(verified
                               ? R"({"id_token":"e2e.id.token","access_token":"e2e/access"})"
                               : R"({"error":"invalid_grant","error_description":"Bad Request"})",
                           "application/json");
    });
    server.Get(
        "/oauth2/v2/userinfo", [](const httplib::Request& request, httplib::Response& response) {
          const bool bearer = request.get_header_value("Authorization") == "Bearer e2e/access";
          response.set_content(bearer ? R"({"email":"listener@example.com"})" : "{}",
                               "application/json");
        });
  }

  std::mutex mutex_;
  std::string challenge_;
  LocalHttpServer server_;  // last: stops before the state its handlers use
};

// Registers a stand-in browser as the desktop's handler of https and http links: it fetches
// the address with curl, following redirects, and keeps the page it ends on.
void install_fake_browser(const ScratchDir& home) {
  const auto browser = home.write("bin/fake-browser",
                                  "#!/bin/sh\n"
                                  "exec /usr/bin/curl -sS -L -o \"$HOME/browser-page.html\" \"$1\" "
                                  ">>\"$HOME/browser.log\" 2>&1\n");
  fs::permissions(browser, fs::perms::owner_all);
  home.write("data/applications/fake-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + browser.string() +
                 " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n");
  home.write("config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
             "x-scheme-handler/http=fake-browser.desktop\n");
}

class GoogleSignInE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!fs::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
    if (sodium_init() < 0) GTEST_SKIP() << "libsodium did not start";
  }
};

TEST_F(GoogleSignInE2eTest, PageSignInEndsOnDesktopAuthWithTheTokens) {
  ScratchDir home;
  FakeGoogleAccounts google;
  install_fake_browser(home);
  const std::map<std::string, std::string> environment = {
      {"HOME", home.path().string()},
      {"XDG_DATA_HOME", (home.path() / "data").string()},
      {"XDG_CONFIG_HOME", (home.path() / "config").string()},
      {"XDG_STATE_HOME", (home.path() / "state").string()},
      {"GOOGLE_OAUTH_CLIENT_ID", "e2e-client.apps.googleusercontent.com"},
      {"GOOGLE_CLIENT_SECRET", "e2e-secret"},
      {"KAVUN_GOOGLE_AUTH_URL", google.url("/o/oauth2/v2/auth")},
      {"KAVUN_GOOGLE_TOKEN_URL", google.url("/token")},
      {"KAVUN_GOOGLE_USERINFO_URL", google.url("/oauth2/v2/userinfo")},
  };
  WebDriverSession session(kProgram, environment, home.path() / "driver.log");
  ASSERT_TRUE(session.wait_until("return document.readyState === 'complete';", 30s));
  // Keep the host's events across the navigation that ends the sign-in.
  session.execute(
      "window.addEventListener('kavun:host-event', (e) => "
      "sessionStorage.setItem('kavun-e2e-event', JSON.stringify(e.detail)));");

  const auto started = session.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.webkit.messageHandlers.kavun.postMessage({ cmd: 'open_google_auth', args: {} })"
      "  .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));");
  const Json reply = Json::parse(started.get<std::string>());
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  EXPECT_EQ(reply["ok"].get<std::string>().rfind("Browser opened, listening on port ", 0), 0u);

  ASSERT_TRUE(session.wait_until("return location.pathname === '/desktop-auth';", 60s))
      << session.current_url() << "\n"
      << read_file(home.path() / "browser.log") << "\n"
      << read_file(home.path() / "driver.log");
  // The page removes the tokens from the address at once; the navigation itself keeps them.
  EXPECT_EQ(session.execute("return performance.getEntriesByType('navigation')[0].name;"),
            Json("http://localhost:3001/desktop-auth#id_token=e2e.id.token"
                 "&access_token=e2e%2Faccess&email=listener%40example.com"));
  EXPECT_EQ(
      Json::parse(
          session.execute("return sessionStorage.getItem('kavun-e2e-event');").get<std::string>()),
      (Json{{"event", "google-auth-result"},
            {"payload",
             {{"id_token", "e2e.id.token"},
              {"access_token", "e2e/access"},
              {"email", "listener@example.com"}}}}));
  // The browser ended on the host's signed-in page.
  EXPECT_NE(read_file(home.path() / "browser-page.html").find("Đăng nhập thành công!"),
            std::string::npos)
      << read_file(home.path() / "browser.log");
}

}  // namespace
}  // namespace kavun::testing
