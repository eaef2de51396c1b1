#pragma once
// The real program driven through WebKitWebDriver with its folders in a scratch home, waiting
// until the player engine is up (automated sessions expose it as window.__kavunPlayer).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/support/webdriver.hpp"

namespace kavun::testing {

// HOME and the XDG folders under `home` (so the asset scope lies there too); with a bus
// address the program's media player entry goes to that private session bus.
std::map<std::string, std::string> scratch_home_environment(const std::filesystem::path& home,
                                                            const std::string& bus_address = "");

// Starts a driver session of `program` and waits until the player engine has started; the
// driver's log goes to `log`. Nothing when the engine did not start in time.
std::unique_ptr<WebDriverSession> start_player_session(
    const std::filesystem::path& program, const std::map<std::string, std::string>& environment,
    const std::filesystem::path& log);

}  // namespace kavun::testing
