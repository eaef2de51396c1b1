// A signed-in page sends its token to the local service address only while kavun-services
// (the program beside this one) listens there: a program that took the port first, answering
// the page's requests as the services would, receives no token, and the page says why.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "tests/support/auth_emulator.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"
#include "tests/support/page_sign_in.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";

// Stands on the services' port and answers everything as they would, letting any page read the
// answers (preflights included); it keeps the Authorization header of every request.
class PortSquatter {
 public:
  PortSquatter() {
    server_.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          response.set_header("Access-Control-Allow-Origin", "*");
          response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
          response.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE");
          if (request.method != "OPTIONS") {
            const std::scoped_lock lock(mutex_);
            ++requests_;
            if (request.has_header("Authorization")) {
              tokens_.push_back(request.get_header_value("Authorization"));
            }
          }
          response.set_content(R"({"data":[]})", "application/json");
          return httplib::Server::HandlerResponse::Handled;
        });
    // A connection of a test before may still wait out its close on the port.
    server_.set_socket_options([](socket_t socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    for (int i = 0; i < 120 && !bound_; ++i) {
      bound_ = server_.bind_to_port("127.0.0.1", LocalServices::kPort);
      if (!bound_) std::this_thread::sleep_for(500ms);
    }
    if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; bound_ && i < 1000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(5ms);
    }
  }
  ~PortSquatter() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  PortSquatter(const PortSquatter&) = delete;
  PortSquatter& operator=(const PortSquatter&) = delete;

  [[nodiscard]] bool bound() const { return bound_; }
  [[nodiscard]] std::vector<std::string> tokens() const {
    const std::scoped_lock lock(mutex_);
    return tokens_;
  }
  [[nodiscard]] int requests() const {
    const std::scoped_lock lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  bool bound_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> tokens_;
  int requests_ = 0;
};

// The player's text for a failed load of the cloud playlists.
constexpr const char* kPlaylistError = R"JS(
return window.__kavunPlayer.store.get().playlistError || "";
)JS";

TEST(ServicesTrustTest, AProgramOnTheServicesPortReceivesNoTokenAndThePageSaysSo) {
  if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
  if (!fs::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
  if (!AuthEmulator::available()) GTEST_SKIP() << "ui/node_modules lacks firebase-tools";
  ASSERT_TRUE(wait_for_sign_in_ports(5min))
      << "ports 8787, 3001, 9099, 4400 or 4500 stayed taken; stop whatever listens there";
  ScratchDir scratch;
  const fs::path home = scratch.path() / "home";
  fs::create_directories(home);
  AuthEmulator emulator(scratch.path() / "emulator");
  PortSquatter squatter;
  ASSERT_TRUE(squatter.bound()) << "port 8787 was taken meanwhile";
  SessionBus bus(scratch.path());
  auto session = start_player_session(kProgram, scratch_home_environment(home, bus.address()),
                                      scratch.path() / "driver.log");
  ASSERT_TRUE(session) << "the player did not start: " << read_file(scratch.path() / "driver.log");

  ASSERT_TRUE(sign_in_page(*session, "squatter@kavun.test", 60s))
      << "not signed in: " << session->current_url() << "\n"
      << read_file(scratch.path() / "emulator/auth-emulator.log");
  // Signed in, the page loads the user's playlists from the service address, with a token.
  EXPECT_TRUE(session->wait_until(
      "return (() => {" + std::string(kPlaylistError) + "})().includes('Another program holds');",
      30s))
      << "the page did not say who holds the port: " << session->execute(kPlaylistError);
  EXPECT_EQ(squatter.tokens(), std::vector<std::string>{});
  // The page did reach the port for what needs no token (the feed's catalogue lists).
  EXPECT_GT(squatter.requests(), 0);
  session.reset();  // the program ends before its peers
}

}  // namespace
}  // namespace kavun::testing
