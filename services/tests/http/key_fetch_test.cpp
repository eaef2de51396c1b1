// Signed requests while the signing keys cannot be fetched: the one fetch in progress holds
// back nobody else, and after it fails the next requests are refused at once rather than
// each fetching again (the back-off holds before the first success too).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "support/service_harness.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback port that takes connections into its queue and never answers.
class SilentPort {
 public:
  SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(socket_, 64);
    socklen_t length = sizeof(address);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { ::close(socket_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }

 private:
  int socket_;
  int port_ = 0;
};

TEST(KeyFetch, SignedRequestsDoNotQueueBehindAKeyFetchThatHangs) {
  SilentPort keys;
  ServiceHarness::Options options;
  options.adjust = [&](Settings& settings) {
    settings.firebase_keys_url = "http://127.0.0.1:" + std::to_string(keys.port()) + "/keys";
  };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  const auto token = service.token_for("u1");
  // The first signed request starts the fetch, which waits for its read timeout.
  auto first = std::async(std::launch::async,
                          [&] { return service.get("/api/music/playlists", token).status; });
  std::this_thread::sleep_for(500ms);
  const auto timed = [&] {
    const auto started = Clock::now();
    const auto status = service.get("/api/music/playlists", token).status;
    EXPECT_LT(Clock::now() - started, 1s);
    return status;
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(timed(), 401) << "refused at once during the fetch";
  EXPECT_EQ(first.get(), 401);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(timed(), 401) << "refused at once during the back-off";
  // Open routes never waited.
  EXPECT_EQ(service.get("/api/music/track-plays?ids=t1").status, 200);
}

}  // namespace
}  // namespace kavun::services::testing
