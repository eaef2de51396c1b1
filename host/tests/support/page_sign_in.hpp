#pragma once
// Signing the real program's page in through the Auth emulator, as the host does after a
// browser sign-in, for end-to-end tests that need a signed-in user.
#include <chrono>
#include <string>

#include "tests/support/webdriver.hpp"

namespace kavun::testing {

// Opens "/desktop-auth" with an unsigned Google ID token for `email`, which the Auth emulator
// takes, and waits (at most `limit`) for the page to come back signed in with its library shown.
bool sign_in_page(WebDriverSession& session, const std::string& email,
                  std::chrono::milliseconds limit);

// Waits (at most `limit`) until the ports a signed-in page needs are free: 8787
// (kavun-services), 3001 (the program's UI server) and the Auth emulator's.
bool wait_for_sign_in_ports(std::chrono::milliseconds limit);

}  // namespace kavun::testing
