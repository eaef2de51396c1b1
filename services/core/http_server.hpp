#pragma once
// The HTTP front of the program: Beast's parser on asio, with one session object per
// connection (see http_session.hpp) and a fixed set of threads that run the sessions and the
// routes. Bounds every client: the size of a request's head, its body per route (refused
// before it is read), the connections open in all and per client address, and the time each
// phase of a connection may take. Also answers page origins (CORS). Each API adds its routes
// through routes() before bind() and run().
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "core/reply.hpp"
#include "core/router.hpp"
#include "core/settings.hpp"

namespace kavun::services {

class HttpServer {
 public:
  static Result<std::unique_ptr<HttpServer>> create(const Settings& settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  http::Router& routes() { return router_; }

  // Opens the listening socket: the one the service manager handed over, a Unix socket, or
  // the TCP address (port 0 picks a free port). Gives the TCP port (0 for a Unix socket).
  Result<int> bind();
  // True when only this machine can connect (a Unix socket or a loopback address).
  bool local_only() const { return local_only_; }
  // The address being served, for the log.
  const std::string& listening_on() const { return listening_on_; }
  // Serves until stop(); blocks.
  void run();
  // Stops taking connections; requests in hand are answered, then run() returns.
  void stop();

 private:
  struct Listener;
  explicit HttpServer(const Settings& settings);
  void install_cors();

  Settings settings_;
  http::Router router_;
  std::unique_ptr<Listener> listener_;
  bool local_only_ = false;
  std::string listening_on_;
};

using RouteHandler = std::function<Reply(const http::Request&)>;

// Wraps a route so that an escaped exception answers 500 with a JSON error and is logged.
http::Handler guarded(const std::string& module, RouteHandler handler);

}  // namespace kavun::services
