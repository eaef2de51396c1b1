#include "core/http_server.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <optional>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "common/logging.hpp"
#include "core/client_address.hpp"
#include "core/connection_limits.hpp"
#include "core/http_session.hpp"
#include "core/listen_socket.hpp"

namespace kavun::services {
namespace {

namespace net = boost::asio;
using Protocol = net::generic::stream_protocol;

// The peer's numeric address; empty for a Unix-socket peer.
std::string peer_address(const Protocol::socket& socket) {
  boost::system::error_code error;
  const auto endpoint = socket.remote_endpoint(error);
  if (error || endpoint.data()->sa_family == AF_UNIX) return {};
  std::array<char, NI_MAXHOST> host{};
  if (getnameinfo(endpoint.data(), static_cast<socklen_t>(endpoint.size()), host.data(),
                  host.size(), nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return host.data();
}

}  // namespace

// One thread's share of the connections: its own I/O context, run by that thread alone, so a
// request is read, answered and written without handing it between threads (on a machine
// with few cores such hand-offs cost more than the request). `open` counts its sessions, so a
// new connection goes to the least busy thread.
struct Shard {
  net::io_context context{1};
  std::shared_ptr<std::atomic<std::size_t>> open = std::make_shared<std::atomic<std::size_t>>(0);
};

// The listening socket, the threads' I/O contexts and everything the sessions share. The
// acceptor and the retry timer live on the first shard.
struct HttpServer::Listener {
  explicit Listener(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) shards.push_back(std::make_unique<Shard>());
    acceptor.emplace(shards.front()->context);
    retry.emplace(shards.front()->context);
    for (auto& shard : shards) keep_running.emplace_back(shard->context.get_executor());
  }

  Shard& least_busy() {
    Shard* best = shards.front().get();
    for (auto& shard : shards) {
      if (shard->open->load() < best->open->load()) best = shard.get();
    }
    return *best;
  }

  void accept() {
    Shard& shard = least_busy();
    acceptor->async_accept(shard.context, [this, open = shard.open](boost::system::error_code error,
                                                                    Protocol::socket socket) {
      if (error == net::error::operation_aborted || shared->stopping) return;
      if (error) {
        // Out of descriptors for now: try again shortly rather than spin.
        retry->expires_after(std::chrono::milliseconds(50));
        retry->async_wait([this](boost::system::error_code) { accept(); });
        return;
      }
      admit(std::move(socket), open);
      accept();
    });
  }

  void admit(Protocol::socket socket, const std::shared_ptr<std::atomic<std::size_t>>& open) {
    auto address = peer_address(socket);
    auto place = limits->take(address_key(address).value_or(kLocalClient));
    if (!place) {
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    // Replies go out in more than one write (a file's head, then its bytes); without
    // TCP_NODELAY the second waits for the client's delayed acknowledgement.
    boost::system::error_code ignored;
    if (!address.empty()) socket.set_option(net::ip::tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), shared, std::move(*place), std::move(address),
                                  open)
        ->start();
  }

  void stop() {
    shared->stopping = true;
    boost::system::error_code ignored;
    acceptor->close(ignored);
    retry->cancel();
    std::vector<std::shared_ptr<HttpSession>> open;
    {
      const std::lock_guard lock(shared->sessions_mutex);
      for (auto& [_, weak] : shared->sessions) {
        if (auto session = weak.lock()) open.push_back(std::move(session));
      }
    }
    for (auto& session : open) session->stop_when_idle();
    // Each thread returns once its last session has closed.
    keep_running.clear();
  }

  std::vector<std::unique_ptr<Shard>> shards;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
  std::optional<net::basic_socket_acceptor<Protocol>> acceptor;
  std::optional<net::steady_timer> retry;
  std::shared_ptr<SessionShared> shared = std::make_shared<SessionShared>();
  std::shared_ptr<ConnectionLimits> limits;
  std::optional<ListenSocket> socket;
};

HttpServer::HttpServer(const Settings& settings)
    : settings_(settings),
      listener_(std::make_unique<Listener>(std::max<std::size_t>(1, settings.workers))) {
  auto& shared = *listener_->shared;
  shared.request_deadline = std::chrono::seconds(settings.request_deadline_seconds);
  shared.idle_timeout = std::chrono::seconds(settings.idle_timeout_seconds);
  shared.write_timeout = std::chrono::seconds(settings.write_timeout_seconds);
  shared.max_body_bytes = settings.max_body_bytes;
  shared.head = http::HeadLimits{settings.max_line_bytes, settings.max_head_bytes,
                                 settings.max_headers, settings.allowed_hosts};
  shared.cors_origins = settings.cors_origins;
  shared.router = &router_;
  listener_->limits = std::make_shared<ConnectionLimits>(settings.max_connections,
                                                         settings.max_connections_per_address);
}

HttpServer::~HttpServer() = default;

Result<std::unique_ptr<HttpServer>> HttpServer::create(const Settings& settings) {
  std::unique_ptr<HttpServer> http(new HttpServer(settings));
  http->install_cors();
  return http;
}

void HttpServer::install_cors() {
  // The page runs on its own origin (the desktop host's local UI server), so the browser
  // asks before each signed or JSON request. Only the configured origins get an answer (the
  // session adds it to every reply).
  router_.Options(".*", [](const http::Request&, http::Response& response) {
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
    response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
    response.set_header("Access-Control-Max-Age", "600");
  });
}

Result<int> HttpServer::bind() {
  const auto environment = process_environment();
  Result<ListenSocket> opened = fail(std::string("no listen address"));
  if (ListenSocket::is_inherited(environment, ::getpid())) {
    opened = ListenSocket::inherited(environment, ::getpid());
  } else if (!settings_.listen_unix_path.empty()) {
    opened = ListenSocket::unix_socket(settings_.listen_unix_path);
  } else {
    opened = ListenSocket::tcp(settings_.listen_host, settings_.listen_port);
  }
  if (!opened) return fail(opened.error());
  const int port = opened->port();
  local_only_ = opened->local_only();
  listening_on_ = opened->description();
  const int family = opened->family();
  boost::system::error_code error;
  listener_->acceptor->assign(Protocol(family, SOCK_STREAM), opened->descriptor(), error);
  if (error) return fail("cannot serve on " + listening_on_ + ": " + error.message());
  opened->release();
  listener_->socket.emplace(std::move(*opened));
  listener_->shared->largest_body_bytes = router_.largest_body(settings_.max_body_bytes);
  return port;
}

void HttpServer::run() {
  listener_->accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < listener_->shards.size(); ++i) {
    threads.emplace_back([shard = listener_->shards[i].get()] { shard->context.run(); });
  }
  listener_->shards.front()->context.run();
  for (auto& thread : threads) thread.join();
}

void HttpServer::stop() {
  net::post(listener_->shards.front()->context, [listener = listener_.get()] { listener->stop(); });
}

http::Handler guarded(const std::string& module, RouteHandler handler) {
  return [module, handler = std::move(handler)](const http::Request& request,
                                                http::Response& response) {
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
