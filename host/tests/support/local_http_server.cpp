/*
 * Runs an httplib server with caller-registered routes on a background thread bound to a loopback
 * port the OS chooses; construction waits until the server accepts, and destruction stops and
 * joins it.
 */
#include "tests/support/local_http_server.hpp"

#include <chrono>

namespace kavun::testing {

LocalHttpServer::LocalHttpServer(const std::function<void(httplib::Server&)>& routes) {
  routes(server_);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only works once the accept loop runs.
  for (int i = 0; i < 1000 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

LocalHttpServer::~LocalHttpServer() {
  // stop() must come before join(), or the join would wait forever on the listen loop.
  server_.stop();
  thread_.join();
}

}  // namespace kavun::testing
