// Ending the command host while commands still run: they are stopped and joined before what
// they use goes away.
#include "app/command_host.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include <asio/post.hpp>

#include "app/command_table.hpp"
#include "tests/support/loopback_socket.hpp"
#include "tests/support/recording_host.hpp"

namespace kavun::app {
namespace {

using namespace std::chrono_literals;

// A TCP listener on 127.0.0.1 that takes connections and never says a word.
class SilentEndpoint {
 public:
  SilentEndpoint() = default;
  ~SilentEndpoint() {
    if (client_ >= 0) ::close(client_);
  }
  SilentEndpoint(const SilentEndpoint&) = delete;
  SilentEndpoint& operator=(const SilentEndpoint&) = delete;
  [[nodiscard]] int port() const { return listener_.port(); }
  // Waits (at most `limit`) for a client and takes its connection.
  bool take_client(std::chrono::milliseconds limit) {
    pollfd ready{listener_.fd(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return false;
    client_ = ::accept(listener_.fd(), nullptr, nullptr);
    return client_ >= 0;
  }
  // True once the client closed its side (within `limit`); its bytes are read and dropped.
  bool client_left(std::chrono::milliseconds limit) {
    char buffer[4096];
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end;) {
      pollfd ready{client_, POLLIN, 0};
      if (::poll(&ready, 1, 100) == 1 && ::recv(client_, buffer, sizeof(buffer), 0) <= 0) {
        return true;
      }
    }
    return false;
  }
  void hang_up() {
    ::close(client_);
    client_ = -1;
  }

 private:
  kavun::testing::LoopbackSocket listener_;
  int client_ = -1;
};

TEST(CommandHost, EndingItStopsAnUpdateCheckThatWaitsOnASilentEndpoint) {
  SilentEndpoint endpoint;
  auto config = config::make_app_config();
  config.updater.endpoints = {"https://127.0.0.1:" + std::to_string(endpoint.port()) + "/l.json"};
  // A well-formed minisign public key (nothing is ever verified with it here).
  config.updater.public_key =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMDgwNzA2MDUwNDAzMDIwMQpSV1FCQWdNRUJR"
      "WUhDQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQo=";
  const config::AppPaths paths{"/nonexistent/data", "/nonexistent/logs"};
  testing::RecordingHost host;
  std::vector<bridge::CommandResult> answers;
  std::mutex answers_mutex;

  auto commands = std::make_unique<CommandHost>(
      config, paths, host,
      host_commands("", [](unsigned short) { return platform::PortHolder::Nobody; }),
      std::map<std::string, bridge::ShellOperation>{}, 2);
  commands->dispatch(
      {"check_for_updates", bridge::Json::object(), {"main", config.ui_origin, true}},
      [&](bridge::CommandResult result) {
        const std::lock_guard lock(answers_mutex);
        answers.push_back(std::move(result));
      });
  if (!endpoint.take_client(30s)) {
    const std::lock_guard lock(answers_mutex);
    FAIL() << "the update check never reached the endpoint"
           << (answers.empty() || answers[0] ? "" : ": " + answers[0].error());
  }

  // The window closes: the host ends while the check waits for an answer that never comes.
  auto ended = std::async(std::launch::async, [&commands] { commands.reset(); });
  if (ended.wait_for(20s) != std::future_status::ready) {
    endpoint.hang_up();  // let the stuck check end, so this test ends too
    ended.wait();
    FAIL() << "ending the command host waited for the update check";
  }
  EXPECT_TRUE(endpoint.client_left(5s)) << "the update check's connection was not given up";
  const std::lock_guard lock(answers_mutex);
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Update check failed: ")) << answer.error();
  }
}

TEST(AsyncRuntime, ATaskThatThrowsLeavesTheRuntimeRunning) {
  AsyncRuntime runtime(1);
  std::promise<void> ran;
  asio::post(runtime.context(), [] { throw std::runtime_error("broken task"); });
  asio::post(runtime.context(), [&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace kavun::app
