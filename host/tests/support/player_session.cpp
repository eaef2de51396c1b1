#include "tests/support/player_session.hpp"

#include <chrono>

namespace kavun::testing {

std::map<std::string, std::string> scratch_home_environment(const std::filesystem::path& home,
                                                            const std::string& bus_address) {
  std::map<std::string, std::string> environment{
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"NO_AT_BRIDGE", "1"}};
  if (!bus_address.empty()) environment["DBUS_SESSION_BUS_ADDRESS"] = bus_address;
  return environment;
}

std::unique_ptr<WebDriverSession> start_player_session(
    const std::filesystem::path& program, const std::map<std::string, std::string>& environment,
    const std::filesystem::path& log) {
  auto session = std::make_unique<WebDriverSession>(program, environment, log);
  if (!session->wait_until("return window.__kavunPlayer !== undefined;",
                           std::chrono::seconds(60))) {
    return nullptr;
  }
  return session;
}

}  // namespace kavun::testing
