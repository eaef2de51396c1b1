#include "server/ui_server.hpp"

#include <fcntl.h>

#include <asio.hpp>

#include <array>
#include <list>

#include "common/logging.hpp"
#include "server/accept_pause.hpp"

namespace kavun::server {
namespace {

using asio::ip::tcp;

// The web view's helper processes are started by this process; they must not inherit the
// server's sockets, or the port would stay taken after the program ends.
template <class Socket>
void close_on_exec(Socket& socket) {
  if (socket.is_open()) fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
}

class Connection : public std::enable_shared_from_this<Connection> {
  static constexpr size_t kPiece = 256 * 1024;  // bytes sent (and read from a file) at a time

 public:
  Connection(tcp::socket socket, const RequestHandler& handler, const UiServerOptions& options)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        handler_(handler),
        options_(options) {}

  void start() {
    // Writes are tried at once and finished asynchronously only when the socket is full.
    asio::error_code ignored;
    socket_.non_blocking(true, ignored);
    read_head();
  }
  void close() {
    asio::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  void arm_idle_timer() {
    timer_.expires_after(options_.idle_timeout);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (!error) self->close();
    });
  }

  void read_head() {
    arm_idle_timer();
    asio::async_read_until(socket_, asio::dynamic_buffer(buffer_, options_.max_head_bytes),
                           "\r\n\r\n",
                           [self = shared_from_this()](const asio::error_code& error, size_t end) {
                             if (error) return self->close();
                             self->on_head(end);
                           });
  }

  void on_head(size_t head_end) {
    const auto request = parse_request_head(std::string_view(buffer_).substr(0, head_end - 4));
    if (!request) return close();
    const auto body_length = request_body_length(*request);
    // Without a length it can trust, the server cannot tell where the next request starts.
    if (!body_length) return refuse(400, "Bad Request");
    buffer_.erase(0, head_end);
    if (options_.max_body_bytes == 0 || *body_length == 0) return skip_body(*request, *body_length);
    if (*body_length > options_.max_body_bytes) return refuse(413, "Payload Too Large");
    read_body(std::make_shared<HttpRequest>(*request), static_cast<size_t>(*body_length));
  }

  // Answers and closes: after a refused head the server cannot tell where the next request starts.
  void refuse(int status, const char* text) {
    timer_.cancel();
    keep_alive_ = false;
    const HttpResponse response{
        status, {{"Content-Type", "text/plain; charset=utf-8"}}, text, std::nullopt};
    head_ = serialize_response(response, false);
    body_ = {};
    send_memory();
  }

  // Keeps a body the handler reads (bounded by max_body_bytes before the first byte is read).
  void read_body(const std::shared_ptr<HttpRequest>& request, size_t length) {
    const size_t buffered = std::min(length, buffer_.size());
    auto body = std::make_shared<std::string>(buffer_, 0, buffered);
    buffer_.erase(0, buffered);
    request->body = body;
    if (buffered == length) return answer(*request);
    body->resize(length);
    asio::async_read(socket_, asio::buffer(body->data() + buffered, length - buffered),
                     [self = shared_from_this(), request](const asio::error_code& error, size_t) {
                       if (error) return self->close();
                       self->answer(*request);
                     });
  }

  // Request bodies carry nothing the server uses; they are read and discarded.
  void skip_body(const HttpRequest& request, uint64_t remaining) {
    const auto buffered = static_cast<size_t>(std::min<uint64_t>(remaining, buffer_.size()));
    buffer_.erase(0, buffered);
    remaining -= buffered;
    if (remaining == 0) return answer(request);
    auto discard = std::make_shared<std::vector<char>>(
        static_cast<size_t>(std::min<uint64_t>(remaining, 64 * 1024)));
    socket_.async_read_some(asio::buffer(*discard),
                            [self = shared_from_this(), request, remaining, discard](
                                const asio::error_code& error, size_t n) {
                              if (error) return self->close();
                              self->skip_body(request, remaining - n);
                            });
  }

  void answer(const HttpRequest& request) {
    timer_.cancel();
    auto response = handler_(request);
    if (!response) return close();
    keep_alive_ = wants_keep_alive(request);
    // A HEAD answer is the GET answer's head alone, Content-Length included.
    const bool head_only = request.method == "HEAD";
    head_ = head_only ? serialize_head(*response, keep_alive_)
                      : serialize_response_unless_shared(*response);
    body_ = head_only || !response->shared ? SharedBody{} : std::move(*response->shared);
    body_file_ = head_only || !response->file ? FileSpan{} : std::move(*response->file);
    send_memory();
  }

  // Shared bodies are sent from where they are kept; anything else goes out with the head.
  std::string serialize_response_unless_shared(const HttpResponse& response) const {
    return response.shared ? serialize_head(response, keep_alive_)
                           : serialize_response(response, keep_alive_);
  }

  // Sends the head and the shared body, then the file body if there is one. Most answers fit
  // in the socket's buffer and are written here at once, with no time-out or handler to set
  // up; what the socket does not take goes out as the client reads it.
  void send_memory() {
    asio::error_code error;
    while (sent_ < unsent_total() && !error) sent_ += socket_.write_some(unsent(), error);
    if (sent_ == unsent_total()) return memory_sent();
    // A client that went away is not an error of the server's.
    if (error != asio::error::would_block) return close();
    send_memory_rest();
  }

  // Writes what the socket did not take, one system call at a time; the write time-out counts
  // from the last progress, so a reader that keeps taking bytes is never cut off mid-answer.
  void send_memory_rest() {
    arm_write_timer();
    socket_.async_write_some(
        unsent(), [self = shared_from_this()](const asio::error_code& error, size_t written) {
          if (error) return self->close();
          self->sent_ += written;
          if (self->sent_ < self->unsent_total()) return self->send_memory_rest();
          self->memory_sent();
        });
  }

  [[nodiscard]] size_t unsent_total() const { return head_.size() + body_.bytes.size(); }

  // What is left of the head and the shared body; returned by value, as a write keeps it.
  [[nodiscard]] std::array<asio::const_buffer, 2> unsent() const {
    if (sent_ < head_.size()) return {asio::buffer(head_) + sent_, asio::buffer(body_.bytes)};
    return {asio::buffer(body_.bytes) + (sent_ - head_.size()), asio::const_buffer()};
  }

  void memory_sent() {
    sent_ = 0;
    head_.clear();
    body_ = {};
    send_file_piece();
  }

  // Each write must make progress within the write time-out.
  void arm_write_timer() {
    timer_.expires_after(options_.write_timeout);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (!error) self->close();
    });
  }

  // Sends the file body one piece at a time; the next piece is read only once the client
  // took the previous one, so a slow reader holds one piece in memory, not the file.
  void send_file_piece() {
    if (body_file_.length == 0) {
      timer_.cancel();
      body_file_ = {};
      if (!keep_alive_) return close();
      return read_head();
    }
    piece_.resize(static_cast<size_t>(std::min<uint64_t>(body_file_.length, kPiece)));
    body_file_.file->seekg(static_cast<std::streamoff>(body_file_.offset));
    body_file_.file->read(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    // A file that shrank since the head was sent cannot keep the promised length.
    if (static_cast<uint64_t>(body_file_.file->gcount()) != piece_.size()) return close();
    body_file_.offset += piece_.size();
    body_file_.length -= piece_.size();
    arm_write_timer();
    asio::async_write(socket_, asio::buffer(piece_),
                      [self = shared_from_this()](const asio::error_code& error, size_t) {
                        if (error) return self->close();
                        self->send_file_piece();
                      });
  }

  static bool wants_keep_alive(const HttpRequest& request) {
    const auto connection = request.header("Connection");
    if (request.version == "HTTP/1.0") return connection && *connection == "keep-alive";
    return !connection || *connection != "close";
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string buffer_;
  bool keep_alive_ = true;
  std::string head_;    // the answer's head (with its body when that is not shared)
  SharedBody body_;     // the shared body being sent, if any
  size_t sent_ = 0;     // bytes of head_ and body_ written so far
  FileSpan body_file_;  // what is left of the file body being sent, if any
  std::string piece_;   // the piece of it being written
  const RequestHandler& handler_;
  const UiServerOptions& options_;
};

}  // namespace

struct UiServer::Impl {
  UiServerOptions options;
  RequestHandler handler;
  asio::io_context io{1};
  std::list<tcp::acceptor> acceptors;
  std::promise<Result<unsigned short>> bound;
  std::shared_future<Result<unsigned short>> bound_future = bound.get_future().share();
  std::thread thread;

  Result<unsigned short> bind() {
    asio::error_code error;
    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(options.host, options.port, error);
    if (error) return fail(error.message());
    unsigned short port = 0;
    std::string last_error = "no address to listen on";
    for (const auto& entry : endpoints) {
      auto endpoint = entry.endpoint();
      if (port != 0) endpoint.port(port);  // every address shares the first chosen port
      tcp::acceptor acceptor(io);
      acceptor.open(endpoint.protocol(), error);
      close_on_exec(acceptor);
      if (!error && endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(true), error);
      // Lets a restarted program bind while old connections linger in TIME_WAIT; a port
      // that another socket listens on still fails.
      if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
      if (!error) acceptor.bind(endpoint, error);
      if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
      // A port taken by another program fails the whole server; an address family the
      // machine lacks (no IPv6, say) is skipped as long as another one listens.
      if (error == asio::error::address_in_use || error == asio::error::access_denied) {
        return fail(error.message());
      }
      if (error) {
        last_error = error.message();
        continue;
      }
      port = acceptor.local_endpoint().port();
      acceptors.push_back(std::move(acceptor));
    }
    if (acceptors.empty()) return fail(last_error);
    return port;
  }

  void accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](const asio::error_code& error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      asio::error_code ignored;
      close_on_exec(socket);
      // Answers go out in whole writes; waiting to merge them with later ones only adds delay.
      if (!error) socket.set_option(tcp::no_delay(true), ignored);
      if (!error) std::make_shared<Connection>(std::move(socket), handler, options)->start();
      const auto pause = accept_pause(error);
      if (pause.count() == 0) return accept(acceptor);
      logging::module("server")->warn("Accepting a connection failed ({}); waiting {} ms",
                                      error.message(), pause.count());
      auto timer = std::make_shared<asio::steady_timer>(io, pause);
      timer->async_wait([this, &acceptor, timer](const asio::error_code& waited) {
        if (waited != asio::error::operation_aborted) accept(acceptor);
      });
    });
  }

  Result<unsigned short> bind_with_retry() {
    const auto deadline = std::chrono::steady_clock::now() + options.bind_retry;
    for (;;) {
      auto result = bind();
      if (result || std::chrono::steady_clock::now() >= deadline) return result;
      acceptors.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  void serve() {
    auto result = bind_with_retry();
    if (!result) {
      logging::module("server")->error("Unable to spawn server: {}", result.error());
      bound.set_value(std::move(result));
      return;
    }
    bound.set_value(result);
    for (auto& acceptor : acceptors) accept(acceptor);
    io.run();
  }
};

UiServer::UiServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<UiServer> UiServer::start(UiServerOptions options, RequestHandler handler) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->handler = std::move(handler);
  impl->thread = std::thread([raw = impl.get()] { raw->serve(); });
  return std::unique_ptr<UiServer>(new UiServer(std::move(impl)));
}

UiServer::~UiServer() {
  // Stopping the context drops every open connection at once, idle or not.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

Result<unsigned short> UiServer::wait_until_bound() {
  impl_->bound_future.wait();
  return impl_->bound_future.get();
}

}  // namespace kavun::server
