#include "core/http_server.hpp"

#include <algorithm>

#include <netinet/tcp.h>
#include <charconv>

#include "common/logging.hpp"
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
    case 408:
      return "Request did not arrive in time";
    case 413:
      return "Request body is too large";
    case 414:
      return "Request address is too long";
    default:
      return status >= 500 ? "Internal server error" : "Request failed";
  }
}

// The music API (under /api/v1/) names its error text `detail`; the others name it `error`.
Reply error_for_path(const std::string& path, int status, const std::string& text) {
  if (path.rfind("/api/v1/", 0) == 0) return plain_reply(Json{{"detail", text}}, status);
  return error_reply(status, text);
}

// The declared body length; 0 when absent or unreadable (httplib then rejects the request).
std::size_t content_length(const httplib::Request& request) {
  const auto text = request.get_header_value("Content-Length");
  std::size_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

HttpServer::HttpServer(const Settings& settings)
    : settings_(settings),
      server_(std::make_unique<ConnectionServer>(
          ConnectionLimits{std::chrono::seconds(settings.request_deadline_seconds)})) {}

HttpServer::~HttpServer() { stop(); }

Result<std::unique_ptr<HttpServer>> HttpServer::create(const Settings& settings) {
  std::unique_ptr<HttpServer> http(new HttpServer(settings));
  auto& server = *http->server_;
  const auto threads = std::max(settings.workers, settings.max_connections);
  const auto waiting = settings.max_waiting_connections;
  server.new_task_queue = [threads, waiting] { return new WorkerPool(threads, waiting); };
  server.set_payload_max_length(settings.max_body_bytes);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(10, 0);
  server.set_keep_alive_max_count(1000);
  // Replies go out in more than one write; without TCP_NODELAY the second waits for the
  // client's delayed acknowledgement (about 40 ms). Accepted sockets inherit the option.
  server.set_socket_options([](socket_t socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  });
  http->install_cors();
  http->install_error_bodies();
  return http;
}

void HttpServer::install_cors() {
  // The page runs on its own origin (the desktop host's local UI server), so the browser
  // asks before each signed or JSON request. Only the configured origins get an answer.
  auto allowed = settings_.cors_origins;
  server_->set_pre_routing_handler(
      [allowed, this](const httplib::Request& request, httplib::Response& response) {
        const auto origin = request.get_header_value("Origin");
        if (!origin.empty() && std::find(allowed.begin(), allowed.end(), origin) != allowed.end()) {
          response.set_header("Access-Control-Allow-Origin", origin);
          response.set_header("Vary", "Origin");
        }
        // The payload limit is the largest of all paths; the path's own limit is checked here,
        // before the body is read.
        const auto limit = body_limits_.find(request.path);
        const auto allowed_bytes =
            limit == body_limits_.end() ? settings_.max_body_bytes : limit->second;
        // A chunked body has no declared length to check; only paths with their own limit
        // take one while a larger limit is set for another path.
        const bool unchecked = limit == body_limits_.end() && !body_limits_.empty() &&
                               request.has_header("Transfer-Encoding");
        if (unchecked) {
          write_reply(response, error_for_path(request.path, 411, "Length required"));
          return httplib::Server::HandlerResponse::Handled;
        }
        if (content_length(request) > allowed_bytes) {
          write_reply(response, error_for_path(request.path, 413, "Request body is too large"));
          return httplib::Server::HandlerResponse::Handled;
        }
        allow_time_for_body(content_length(request));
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
  const httplib::Server::HandlerWithResponse handler = [](const httplib::Request& request,
                                                          httplib::Response& response) {
    // httplib answers a request cut off by the deadline as malformed; say what happened.
    if (request_ran_out_of_time()) response.status = 408;
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    write_reply(response,
                error_for_path(request.path, response.status, status_text(response.status)));
    return httplib::Server::HandlerResponse::Handled;
  };
  server_->set_error_handler(handler);
}

void HttpServer::set_body_limit(const std::string& path, std::size_t bytes) {
  body_limits_[path] = bytes;
  std::size_t largest = settings_.max_body_bytes;
  for (const auto& [_, limit] : body_limits_) largest = std::max(largest, limit);
  server_->set_payload_max_length(largest);
}

Result<int> HttpServer::bind() {
  int port = settings_.listen_port;
  if (port == 0) {
    port = server_->bind_to_any_port(settings_.listen_host);
    if (port <= 0) return fail("cannot listen on " + settings_.listen_host);
  } else if (!server_->bind_to_port(settings_.listen_host, port)) {
    return fail("cannot listen on " + settings_.listen_host + ":" + std::to_string(port));
  }
  server_->widen_listen_queue();
  return port;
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
      write_reply(response, error_for_path(request.path, 500, "Internal server error"));
    }
  };
}

}  // namespace kavun::services
