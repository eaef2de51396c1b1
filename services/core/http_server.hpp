#pragma once
// The HTTP front of the program: a cpp-httplib server on the connection threads, with the
// request deadline, the body size limit, answers for page origins (CORS) and JSON error
// bodies. Each API adds its routes through routes() before run().
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <httplib.h>

#include "common/result.hpp"
#include "core/connection_server.hpp"
#include "core/reply.hpp"
#include "core/settings.hpp"

namespace kavun::services {

class HttpServer {
 public:
  static Result<std::unique_ptr<HttpServer>> create(const Settings& settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& routes() { return *server_; }

  // Lets requests to one path carry bodies up to `bytes` (uploads); every other path keeps
  // the general limit. Call before run().
  void set_body_limit(const std::string& path, std::size_t bytes);

  // Binds the listening socket; port 0 picks a free port. Gives the bound port.
  Result<int> bind();
  // Serves until stop(); blocks.
  void run();
  void stop();

 private:
  explicit HttpServer(const Settings& settings);
  void install_cors();
  void install_error_bodies();

  Settings settings_;
  std::unique_ptr<ConnectionServer> server_;
  std::map<std::string, std::size_t> body_limits_;
};

using RouteHandler = std::function<Reply(const httplib::Request&)>;

// Wraps a route so that an escaped exception answers 500 with a JSON error and is logged.
httplib::Server::Handler guarded(const std::string& module, RouteHandler handler);

}  // namespace kavun::services
