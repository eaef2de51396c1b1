#pragma once
// The real program driven through WebKitWebDriver with its folders in a scratch home, waiting
// until the player engine is up (automated sessions expose it as window.__kavunPlayer).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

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

// Waits until the media element matched by `selector` plays a source other than
// `previous_source` (no error, not paused, its time moved on by half a second): {"playing": true,
// ...}; or, when `limit_ms` passed first, {"playing": false, ...} with how the element looked.
nlohmann::json await_media_playing(WebDriverSession& session, const std::string& selector,
                                   int limit_ms, const std::string& previous_source = "");

}  // namespace kavun::testing
