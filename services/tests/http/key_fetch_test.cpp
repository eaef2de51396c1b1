// Signed requests while the signing keys cannot be fetched: requests share the one fetch in
// progress instead of queueing one fetch each, and after it fails the next requests are
// refused at once rather than fetching again (the back-off holds before the first success
// too).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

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
  // Five signed requests at once: one fetch, which waits for its read time-out (10 s), and
  // all five answered when it ends, not one after another.
  const auto started = Clock::now();
  std::vector<std::future<int>> first;
  for (int i = 0; i < 5; ++i) {
    first.push_back(std::async(std::launch::async,
                               [&] { return service.get("/api/music/playlists", token).status; }));
  }
  for (auto& answer : first) EXPECT_EQ(answer.get(), 401);
  EXPECT_LT(Clock::now() - started, 25s) << "the requests waited one behind another";
  // During the back-off the next ones are refused at once.
  for (int i = 0; i < 5; ++i) {
    const auto asked = Clock::now();
    EXPECT_EQ(service.get("/api/music/playlists", token).status, 401);
    EXPECT_LT(Clock::now() - asked, 1s) << "refused at once during the back-off";
  }
  // Open routes never waited.
  EXPECT_EQ(service.get("/api/music/track-plays?ids=t1").status, 200);
}

}  // namespace
}  // namespace kavun::services::testing
