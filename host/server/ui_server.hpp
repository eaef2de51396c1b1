#pragma once
// The local UI server: HTTP/1.1 on one dedicated thread. Every connection is read
// asynchronously, but requests are answered one at a time, in the order they arrive, by the
// same thread. File bodies are streamed piece by piece, so a long answer does not hold the
// others up. Idle keep-alive connections are closed after a short while.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/result.hpp"
#include "server/http_message.hpp"

namespace kavun::server {

// Answers one request; nothing means the request is dropped (the connection is closed).
using RequestHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

struct UiServerOptions {
  std::string host = "localhost";
  std::string port = "3001";  // "0" lets the system choose (tests)
  std::chrono::milliseconds idle_timeout{5000};
  // How long one write may wait for the client to take the bytes; a client that stops reading
  // is dropped after it, so it cannot hold the connection's file and buffers for ever.
  std::chrono::milliseconds write_timeout{60000};
  size_t max_head_bytes = 64 * 1024;
  // Request bodies up to this size reach the handler in `HttpRequest::body`; a larger one is
  // refused with 413. At 0 (the UI server) bodies are read and discarded, never kept.
  size_t max_body_bytes = 0;
  // How long a taken port is retried before giving up: a program relaunched after an update
  // starts while the old one may still hold the port for a moment.
  std::chrono::milliseconds bind_retry{0};
};

class UiServer {
 public:
  // Starts the server thread. Binding happens on that thread: when it fails, the thread logs
  // "Unable to spawn server" with the error and ends, and the program goes on without it.
  static std::unique_ptr<UiServer> start(UiServerOptions options, RequestHandler handler);
  ~UiServer();
  UiServer(const UiServer&) = delete;
  UiServer& operator=(const UiServer&) = delete;

  // The bound port once listening, or the bind error. Waits for the bind attempt.
  Result<unsigned short> wait_until_bound();

 private:
  struct Impl;
  explicit UiServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kavun::server
