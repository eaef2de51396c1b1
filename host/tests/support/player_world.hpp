#pragma once
// The real program and its peers for a test that uses the player as a person does: the local
// services (which the test may stop and start again), a private session bus for its media
// player entry, and a driver session of the program in a scratch home.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/local_services.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {

class PlayerWorld {
 public:
  // Starts the services, the bus and the program with its folders under `folder`; waits until
  // the channel's first batch arrived. Throws when any of them does not start.
  explicit PlayerWorld(const std::filesystem::path& folder);

  [[nodiscard]] WebDriverSession& session() { return *session_; }
  [[nodiscard]] std::filesystem::path home() const { return folder_ / "home"; }

  // The media player entries on the private bus.
  [[nodiscard]] std::vector<std::string> media_players() const;
  // Calls an org.mpris.MediaPlayer2.Player method (Play, Pause, PlayPause, Next…) on every
  // entry, as a media key or the desktop's sound menu does.
  void call_players(const std::string& method) const;

  // The services go away (the page sees connections refused) and come back on the same port
  // with the same database.
  void stop_services();
  void start_services();
  [[nodiscard]] bool services_running() const { return services_ != nullptr; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path media_;
  std::unique_ptr<LocalServices> services_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<WebDriverSession> session_;  // ended first: the program before its peers
};

// Empty when there is a display and the program is built; otherwise why not (a reason to skip).
std::string player_world_unavailable();

}  // namespace kavun::testing
