#include "core/http_server.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "core/worker_pool.hpp"

namespace kavun::services {
namespace {

std::string status_text(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 401:
      return "Not authenticated";
    case 404:
      return "Not found";
    case 405:
      return "Method not allowed";
    case 413:
      return "Request body is too large";
    case 414:
      return "Request address is too long";
    default:
      return status >= 500 ? "Internal server error" : "Request failed";
  }
}

}  // namespace

HttpServer::HttpServer(const Settings& settings)
    : settings_(settings), server_(std::make_unique<httplib::Server>()) {}

HttpServer::~HttpServer() { stop(); }

Result<std::unique_ptr<HttpServer>> HttpServer::create(const Settings& settings) {
  std::unique_ptr<HttpServer> http(new HttpServer(settings));
  auto& server = *http->server_;
  const auto workers = settings.workers;
  const auto waiting = settings.max_waiting_connections;
  server.new_task_queue = [workers, waiting] { return new WorkerPool(workers, waiting); };
  server.set_payload_max_length(settings.max_body_bytes);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  server.set_keep_alive_max_count(1000);
  http->install_cors();
  http->install_error_bodies();
  return http;
}

void HttpServer::install_cors() {
  // The page runs on its own origin (the desktop host's local UI server), so the browser
  // asks before each signed or JSON request. Only the configured origins get an answer.
  auto allowed = settings_.cors_origins;
  server_->set_pre_routing_handler(
      [allowed](const httplib::Request& request, httplib::Response& response) {
        const auto origin = request.get_header_value("Origin");
        if (!origin.empty() && std::find(allowed.begin(), allowed.end(), origin) != allowed.end()) {
          response.set_header("Access-Control-Allow-Origin", origin);
          response.set_header("Vary", "Origin");
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server_->Options(".*", [](const httplib::Request&, httplib::Response& response) {
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
    response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    response.set_header("Access-Control-Max-Age", "600");
  });
}

void HttpServer::install_error_bodies() {
  // Statuses that httplib sets itself (no route, body too large) get the same JSON error
  // form as the routes' own failures.
  const httplib::Server::HandlerWithResponse handler = [](const httplib::Request&,
                                                          httplib::Response& response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    write_reply(response, error_reply(response.status, status_text(response.status)));
    return httplib::Server::HandlerResponse::Handled;
  };
  server_->set_error_handler(handler);
}

Result<int> HttpServer::bind() {
  if (settings_.listen_port == 0) {
    const int port = server_->bind_to_any_port(settings_.listen_host);
    if (port <= 0) return fail("cannot listen on " + settings_.listen_host);
    return port;
  }
  if (!server_->bind_to_port(settings_.listen_host, settings_.listen_port)) {
    return fail("cannot listen on " + settings_.listen_host + ":" +
                std::to_string(settings_.listen_port));
  }
  return settings_.listen_port;
}

void HttpServer::run() { server_->listen_after_bind(); }

void HttpServer::stop() {
  if (server_) server_->stop();
}

httplib::Server::Handler guarded(const std::string& module, RouteHandler handler) {
  return [module, handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) {
    try {
      write_reply(response, handler(request));
    } catch (const std::exception& error) {
      logging::module(module)->error("{} {} failed: {}", request.method, request.path,
                                     error.what());
      write_reply(response, error_reply(500, "Internal server error"));
    }
  };
}

}  // namespace kavun::services
