// Connections cost no thread while they wait: hundreds of idle ones do not hold back a normal
// request. Each client address has a bounded number of connections, idle ones are closed
// after the idle timeout, and a client that does not read its reply is let go.
#include <fstream>
#include <thread>

#include "support/api_fixture.hpp"
#include "support/raw_client.hpp"

namespace kavun::services::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kPlays = "GET /api/music/track-plays?ids=t1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST(Connections, ThreeHundredIdleConnectionsDoNotHoldBackANormalRequest) {
  ServiceHarness::Options options;
  options.workers = 4;
  options.adjust = [](Settings& settings) { settings.idle_timeout_seconds = 60; };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  // 60 connections from each of five loopback addresses: within the per-address limit.
  std::vector<RawClient> idle;
  for (int i = 0; i < 300; ++i) {
    idle.emplace_back(service.port(), "127.0.0." + std::to_string(2 + i / 60));
    ASSERT_TRUE(idle.back().connected()) << i;
  }
  // Half of them have started a request and stopped.
  for (std::size_t i = 0; i < idle.size(); i += 2) idle[i].send_text("GET /api/mus");
  for (int i = 0; i < 20; ++i) {
    const auto started = Clock::now();
    RawClient client(service.port());
    client.send_text(kPlays);
    EXPECT_EQ(status_of(client.read_reply(5s)), 200);
    EXPECT_LT(Clock::now() - started, 1s) << "a generous bound; the benchmark has the figure";
  }
  for (auto& client : idle) EXPECT_FALSE(client.closed_within(1ms));
}

TEST(Connections, EachAddressHasItsOwnLimit) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) {
    settings.max_connections_per_address = 8;
    settings.idle_timeout_seconds = 60;
  };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  std::vector<RawClient> held;
  for (int i = 0; i < 8; ++i) held.emplace_back(service.port(), "127.0.0.2");
  // Give the service a moment to take all eight.
  std::this_thread::sleep_for(200ms);
  RawClient ninth(service.port(), "127.0.0.2");
  ninth.send_text(kPlays);
  EXPECT_TRUE(ninth.closed_within(2s)) << "the ninth connection of one address is closed";
  RawClient other(service.port(), "127.0.0.3");
  other.send_text(kPlays);
  EXPECT_EQ(status_of(other.read_reply(5s)), 200);
  held.pop_back();
  std::this_thread::sleep_for(200ms);
  RawClient again(service.port(), "127.0.0.2");
  again.send_text(kPlays);
  EXPECT_EQ(status_of(again.read_reply(5s)), 200);
}

TEST(Connections, IdleConnectionsCloseAfterTheIdleTimeout) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) { settings.idle_timeout_seconds = 1; };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  RawClient fresh(service.port());
  RawClient kept(service.port());
  kept.send_text(kPlays);
  EXPECT_EQ(status_of(kept.read_reply(5s)), 200);
  const auto started = Clock::now();
  EXPECT_TRUE(fresh.closed_within(5s));
  EXPECT_TRUE(kept.closed_within(5s));
  EXPECT_LT(Clock::now() - started, 3s);
}

TEST(Connections, AClientThatDoesNotReadItsReplyIsLetGo) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) { settings.write_timeout_seconds = 1; };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();
  std::ofstream(service.media_dir() / "big.mp3") << std::string(32 * 1024 * 1024, 'x');
  // Asks for 32 MB and then reads nothing: the socket buffers fill, the write stalls.
  RawClient reader(service.port());
  reader.send_text("GET /media/big.mp3 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::this_thread::sleep_for(3s);
  const auto received = reader.read_until_closed(5s);
  EXPECT_LT(received.size(), 32U * 1024 * 1024) << "the reply was cut off";
  EXPECT_EQ(received.find("<open>"), std::string::npos) << "the connection was closed";
  EXPECT_EQ(service.get("/api/music/track-plays?ids=t1").status, 200);
}

}  // namespace
}  // namespace kavun::services::testing
