/*
 * Assembles an end-to-end world: waits for the services port to be free, creates the scratch home,
 * then starts the local services, a private D-Bus session bus and a driven program session using
 * that bus, and waits for the first batch of slides. Media player entries are the bus names with
 * the MPRIS prefix, and control calls go to each of them through gdbus.
 */
#include "tests/support/player_world.hpp"

#include <chrono>
#include <stdexcept>

#include "tests/support/child_process.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";
}  // namespace

std::string player_world_unavailable() {
  if (!display_available()) return "no display (run the suite under xvfb-run)";
  if (!fs::exists(kProgram)) return "build/kavun-music is not built";
  return "";
}

PlayerWorld::PlayerWorld(const fs::path& folder) : folder_(folder), media_(ensure_demo_media()) {
  // The built UI names kavun-services at 8787: wait for a suite before to let it go.
  if (!wait_until_free(LocalServices::kPort, 2min)) {
    throw std::runtime_error("port 8787 stayed taken for two minutes; stop whatever listens there");
  }
  fs::create_directories(home());
  start_services();
  bus_ = std::make_unique<SessionBus>(folder_);
  session_ = start_player_session(kProgram, scratch_home_environment(home(), bus_->address()),
                                  folder_ / "driver.log");
  if (!session_) {
    throw std::runtime_error("the player engine did not start: " +
                             read_file(folder_ / "driver.log"));
  }
  // The first batch counts as arrived once the player store holds at least eight slides.
  if (!session_->wait_until("return window.__kavunPlayer.store.get().slides.length >= 8;", 30s)) {
    throw std::runtime_error("the channel's first batch did not arrive");
  }
}

std::vector<std::string> PlayerWorld::media_players() const {
  std::vector<std::string> found;
  for (const auto& name : bus_->names()) {
    if (name.starts_with("org.mpris.MediaPlayer2.")) found.push_back(name);
  }
  return found;
}

void PlayerWorld::call_players(const std::string& method) const {
  for (const auto& name : media_players()) {
    (void)bus_->gdbus({"call", "--session", "--dest", name, "--object-path",
                       "/org/mpris/MediaPlayer2", "--method",
                       "org.mpris.MediaPlayer2.Player." + method});
  }
}

void PlayerWorld::stop_services() { services_.reset(); }

void PlayerWorld::start_services() {
  // A restart reuses the same services folder, so the same database comes back; calling it while
  // the services run does nothing.
  if (!services_) services_ = std::make_unique<LocalServices>(media_, folder_ / "services");
}

}  // namespace kavun::testing
