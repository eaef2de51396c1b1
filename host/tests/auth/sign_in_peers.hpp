#pragma once
// Local peers for sign-in tests: a stand-in for Google's token and user-info endpoints on
// 127.0.0.1, a browser that sends one raw request to the loopback redirect, and an
// asynchronous runtime run by two threads.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include "tests/support/local_http_server.hpp"

namespace kavun::auth::testing {

// An asio context run by two threads until the value goes out of scope.
class TestRuntime {
 public:
  TestRuntime() {
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { context_.run(); });
  }
  TestRuntime(const TestRuntime&) = delete;
  TestRuntime& operator=(const TestRuntime&) = delete;
  ~TestRuntime() {
    work_.reset();
    context_.stop();
    for (auto& thread : threads_) thread.join();
  }
  asio::io_context& context() { return context_; }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_{context_.get_executor()};
  std::vector<std::thread> threads_;
};

// Google's token and user-info endpoints, answering what the test sets and recording what
// they were sent.
class FakeGoogle {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };

  FakeGoogle() : server_([this](httplib::Server& server) { add_routes(server); }) {}

  [[nodiscard]] std::string url(const std::string& path) const { return server_.url(path); }
  void set_token_reply(Reply reply) {
    const std::lock_guard lock(mutex_);
    token_reply_ = std::move(reply);
  }
  void set_userinfo_reply(Reply reply) {
    const std::lock_guard lock(mutex_);
    userinfo_reply_ = std::move(reply);
  }
  std::vector<std::string> token_forms() const {
    const std::lock_guard lock(mutex_);
    return token_forms_;
  }
  std::vector<std::string> token_content_types() const {
    const std::lock_guard lock(mutex_);
    return token_content_types_;
  }
  std::vector<std::string> authorizations() const {
    const std::lock_guard lock(mutex_);
    return authorizations_;
  }

 private:
  void add_routes(httplib::Server& server) {
    server.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      token_forms_.push_back(request.body);
      token_content_types_.push_back(request.get_header_value("Content-Type"));
      response.status = token_reply_.status;
      response.set_content(token_reply_.body, "application/json");
    });
    server.Get("/userinfo", [this](const httplib::Request& request, httplib::Response& response) {
      const std::lock_guard lock(mutex_);
      authorizations_.push_back(request.get_header_value("Authorization"));
      response.status = userinfo_reply_.status;
      response.set_content(userinfo_reply_.body, "application/json");
    });
  }

  mutable std::mutex mutex_;
  Reply token_reply_{200, R"({"id_token":"eyJ.id.sig","access_token":"ya29.access"})"};
  Reply userinfo_reply_{200, R"({"email":"user@example.com","id":"1"})"};
  std::vector<std::string> token_forms_;
  std::vector<std::string> token_content_types_;
  std::vector<std::string> authorizations_;
  // Last, so it stops before the state its handlers use goes away.
  kavun::testing::LocalHttpServer server_;
};

// A socket to 127.0.0.1:port, or -1 when the connection is refused. Reads give up after
// 30 seconds so a broken host cannot hang the suite.
inline int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  return fd;
}

// Plays the browser's redirect: sends `request` and answers everything the host writes back
// before it closes the connection (nothing when the connection fails).
inline std::optional<std::string> browser_visit(int port, const std::string& request) {
  const int fd = connect_loopback(port);
  if (fd < 0) return std::nullopt;
  if (request.empty()) {
    ::shutdown(fd, SHUT_WR);  // a connection that closes without sending anything
  } else {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  }
  std::string reply;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) reply.append(buffer, got);
  ::close(fd);
  return reply;
}

// A browser whose request arrives in several TCP segments: each piece is sent on its own, with
// a pause between them; the write side is closed after the last. Answers what came back.
inline std::optional<std::string> browser_visit_in_pieces(int port,
                                                          const std::vector<std::string>& pieces) {
  const int fd = connect_loopback(port);
  if (fd < 0) return std::nullopt;
  const int no_delay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof(no_delay));
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) reply.append(buffer, got);
  ::close(fd);
  return reply;
}

// The query of an address as (name, raw value) pairs, in order.
inline std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const size_t question = url.find('?');
  if (question == std::string::npos) return pairs;
  std::string rest = url.substr(question + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string piece = rest.substr(0, amp);
    const size_t equals = piece.find('=');
    pairs.emplace_back(piece.substr(0, equals),
                       equals == std::string::npos ? "" : piece.substr(equals + 1));
    rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
  }
  return pairs;
}

}  // namespace kavun::auth::testing
