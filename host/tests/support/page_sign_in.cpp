/*
 * Signs a driven page in by running a script that builds an unsigned ID token and navigates to the
 * desktop sign-in route, then polls a second script until the page looks signed in. A separate
 * helper polls once a second until the ports such a page needs are all free.
 */
#include "tests/support/page_sign_in.hpp"

#include <thread>

#include "tests/support/auth_emulator.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"

namespace kavun::testing {
namespace {

// Each token part is base64url without padding: btoa over the UTF-8 bytes of the JSON, + turned to
// -, / to _, trailing = dropped. The header says alg "none", the signature after the last dot is
// empty, and exp lies 3600 s after iat.
constexpr const char* kSignIn = R"JS(
const email = arguments[0];
const part = (value) => btoa(unescape(encodeURIComponent(JSON.stringify(value))))
  .replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const now = Math.floor(Date.now() / 1000);
const token = part({ alg: "none", typ: "JWT" }) + "." + part({
  iss: "https://accounts.google.com", aud: "kavun-local-development", azp: "kavun-local-development",
  sub: "e2e-" + email, email, email_verified: true, name: "Tester", iat: now, exp: now + 3600 }) + ".";
location.href = "/desktop-auth#id_token=" + encodeURIComponent(token) +
  "&access_token=e2e-access&email=" + encodeURIComponent(email);
)JS";

// True only when the page is at "/" with the player engine exposed and both the Sign out control
// and the library panel present.
constexpr const char* kSignedIn = R"JS(
return location.pathname === "/" && window.__kavunPlayer !== undefined &&
  document.querySelector('[title="Sign out"]') !== null &&
  document.querySelector('[data-testid="library-panel"]') !== null;
)JS";

constexpr unsigned short kUiServerPort = 3001;

}  // namespace

bool sign_in_page(WebDriverSession& session, const std::string& email,
                  std::chrono::milliseconds limit) {
  session.execute(kSignIn, nlohmann::json::array({email}));
  return session.wait_until(kSignedIn, limit);
}

bool wait_for_sign_in_ports(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (port_answers(LocalServices::kPort) || port_answers(kUiServerPort) ||
         !AuthEmulator::ports_free()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return true;
}

}  // namespace kavun::testing
