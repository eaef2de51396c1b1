// Clients that trickle their requests (a byte now and then, never finishing) must neither
// hold back other clients nor stay connected past the request deadline. The figures of the
// normal requests answered meanwhile are printed for the benchmark.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/api_fixture.hpp"

namespace kavun::services::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSlowClients = 64;
constexpr int kNormalRequests = 300;

// A loopback TCP connection held as a plain socket.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawConnection() { ::close(socket_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send_text(const std::string& text) {
    return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
  }
  // Everything the server sends until it closes the connection (waits up to `limit`).
  std::string read_until_closed(std::chrono::seconds limit) {
    std::string received;
    const auto until = Clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd entry{socket_, POLLIN, 0};
      if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) return received + "<open>";
      char buffer[1024];
      const auto got = ::recv(socket_, buffer, sizeof(buffer), 0);
      if (got <= 0) return received;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int socket_;
  bool connected_ = false;
};

// Keeps every connection's request unfinished: the request line, then one header byte per
// connection every 100 ms.
class Trickle {
 public:
  explicit Trickle(std::vector<std::unique_ptr<RawConnection>>& connections)
      : connections_(connections) {
    for (auto& connection : connections_) {
      connection->send_text("POST /api/music/track-played HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    }
    thread_ = std::thread([this] {
      while (!stop_) {
        for (auto& connection : connections_) connection->send_text("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~Trickle() {
    stop_ = true;
    thread_.join();
  }
  Trickle(const Trickle&) = delete;
  Trickle& operator=(const Trickle&) = delete;

 private:
  std::vector<std::unique_ptr<RawConnection>>& connections_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double percentile_ms(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

TEST(SlowClients, TricklingClientsAreDroppedWhileOthersAreServed) {
  ServiceHarness::Options options;
  options.adjust = [](Settings& settings) {
    settings.request_deadline_seconds = 3;
    // The trickling clients and the normal requests all come from 127.0.0.1.
    settings.max_connections_per_address = kSlowClients + 16;
  };
  ServiceHarness service(Backend::sqlite, options);
  ASSERT_TRUE(service.unavailable().empty()) << service.unavailable();

  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.port()));
    ASSERT_TRUE(slow.back()->connected());
  }
  auto trickle = std::make_unique<Trickle>(slow);

  std::vector<double> latencies;
  for (int i = 0; i < kNormalRequests; ++i) {
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(5, 0);
    const auto started = Clock::now();
    const auto answer = answer_of(client.Get("/api/music/track-plays?ids=t1"));
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    ASSERT_EQ(answer.status, 200) << "request " << i << " was not answered: " << answer.text;
  }
  const double p99 = percentile_ms(latencies, 0.99);
  std::printf(
      "slow clients: %d trickling connections; %d requests answered, p50 %.2f ms, "
      "p99 %.2f ms, max %.2f ms\n",
      kSlowClients, kNormalRequests, percentile_ms(latencies, 0.5), p99,
      *std::max_element(latencies.begin(), latencies.end()));
  EXPECT_LT(p99, 1000.0) << "a generous bound; the benchmark reports the real figure";

  // Still trickling, every slow client is cut off at the deadline with 408.
  for (auto& connection : slow) {
    const auto received = connection->read_until_closed(std::chrono::seconds(30));
    EXPECT_EQ(received.rfind("HTTP/1.1 408 ", 0), 0U) << received.substr(0, 200);
    EXPECT_NE(received.find("Request did not arrive in time"), std::string::npos);
  }
  trickle.reset();
  EXPECT_EQ(service.get("/api/music/track-plays?ids=t1").status, 200);
}

}  // namespace
}  // namespace kavun::services::testing
