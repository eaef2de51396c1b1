#include "core/http_session.hpp"

#include <algorithm>
#include <variant>

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "common/logging.hpp"
#include "core/reply.hpp"

namespace kavun::services {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

constexpr std::size_t kChunkBytes = 64 * 1024;
// What a refused request may still send before the connection is cut (a large upload).
constexpr std::size_t kMaxLingerBytes = 64 * 1024 * 1024;

bool is_allowed_origin(const std::vector<std::string>& allowed, const std::string& origin) {
  return !origin.empty() && std::find(allowed.begin(), allowed.end(), origin) != allowed.end();
}

bool is_form(const http::Request& request) {
  return request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) ==
         0;
}

}  // namespace

HttpSession::HttpSession(Socket socket, std::shared_ptr<SessionShared> shared,
                         ConnectionLimits::Place place, std::string remote_addr,
                         std::shared_ptr<std::atomic<std::size_t>> thread_load)
    : socket_(std::move(socket)),
      shared_(std::move(shared)),
      place_(std::move(place)),
      remote_addr_(std::move(remote_addr)),
      thread_load_(std::move(thread_load)),
      timer_(socket_.get_executor()),
      buffer_(shared_->head.head_bytes + 16 * 1024) {
  ++*thread_load_;
}

HttpSession::~HttpSession() {
  --*thread_load_;
  const std::lock_guard lock(shared_->sessions_mutex);
  shared_->sessions.erase(this);
}

void HttpSession::start() {
  {
    const std::lock_guard lock(shared_->sessions_mutex);
    shared_->sessions.emplace(this, weak_from_this());
  }
  net::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->wait_for_request(); });
}

void HttpSession::stop_when_idle() {
  net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
    // A request whose head has not arrived whole is not in hand yet.
    const bool waiting = self->phase_ == Phase::idle ||
                         (self->phase_ == Phase::reading && !self->parser_->is_header_done());
    beast::error_code ignored;
    if (waiting) self->socket_.cancel(ignored);
  });
}

void HttpSession::arm(Clock::time_point deadline) {
  deadline_ = deadline;
  if (timer_waiting_ && timer_.expiry() <= deadline) return;
  wait_timer(deadline);
}

void HttpSession::disarm() { deadline_ = Clock::time_point::max(); }

void HttpSession::wait_timer(Clock::time_point until) {
  timer_waiting_ = true;
  const auto generation = ++timer_generation_;
  // Restarting cancels the earlier wait; its completion is told apart by the generation.
  timer_.expires_at(until);
  timer_.async_wait([self = shared_from_this(), generation](beast::error_code error) {
    if (generation != self->timer_generation_) return;
    self->timer_waiting_ = false;
    if (error || self->phase_ == Phase::closed) return;
    self->on_timer();
  });
}

void HttpSession::on_timer() {
  if (deadline_ == Clock::time_point::max()) return;  // nothing is waited for
  if (Clock::now() < deadline_) return wait_timer(deadline_);
  deadline_ = Clock::time_point::max();
  timed_out_ = true;
  beast::error_code ignored;
  // A read cut off still gets its 408; a client that does not take a reply is let go.
  if (phase_ == Phase::writing) {
    socket_.close(ignored);
  } else {
    socket_.cancel(ignored);
  }
}

void HttpSession::wait_for_request() {
  phase_ = Phase::idle;
  request_.reset();
  match_ = {};
  timed_out_ = false;
  if (shared_->stopping) return close();
  // A pipelined request already waits in the buffer.
  if (buffer_.size() > 0) return read_head();
  arm(Clock::now() + shared_->idle_timeout);
  socket_.async_wait(Socket::wait_read, [self = shared_from_this()](beast::error_code error) {
    if (error || self->shared_->stopping) return self->close();
    self->read_head();
  });
}

void HttpSession::read_head() {
  phase_ = Phase::reading;
  timed_out_ = false;
  parser_.emplace();
  request_.reset();
  parser_->header_limit(static_cast<std::uint32_t>(shared_->head.head_bytes));
  // The route's own limit is checked once the path is known; until then the largest any
  // route takes, so the parser does not refuse first with a status of its own.
  parser_->body_limit(shared_->largest_body_bytes);
  request_deadline_ = Clock::now() + shared_->request_deadline;
  arm(request_deadline_);
  bhttp::async_read_header(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_head(error); });
}

bool HttpSession::body_absent() const {
  return !parser_->chunked() && parser_->content_length().value_or(0) == 0;
}

void HttpSession::on_head(beast::error_code error) {
  if (timed_out_) return refuse(408, "Request did not arrive in time");
  if (error == bhttp::error::end_of_stream || error == net::error::eof ||
      error == net::error::connection_reset || error == net::error::operation_aborted) {
    return close();
  }
  if (error == bhttp::error::header_limit || error == bhttp::error::buffer_overflow) {
    return refuse(431, "Request headers are too large");
  }
  if (error == bhttp::error::body_limit) return refuse(413, "Request body is too large");
  if (error) return refuse(400, "Bad request");

  auto head = http::read_request_head(parser_->get(), shared_->head);
  if (!head) {
    // The error's form follows the API the path names, even when the path is the problem.
    const auto target = std::string(parser_->get().target());
    request_.emplace();
    request_->path = target.substr(0, target.find('?'));
    return refuse(head.error().status, head.error().text);
  }
  request_ = std::move(*head);
  request_->remote_addr = remote_addr_;
  head_request_ = request_->method == "HEAD";
  match_ = shared_->router->find(request_->method, request_->path);
  if (match_.route == nullptr) {
    const bool keep = body_absent() && parser_->get().keep_alive();
    return send(response_of(error_for_path(request_->path, 404, "Not found")), keep);
  }
  const auto limit = match_.route->body_limit.value_or(shared_->max_body_bytes);
  if (parser_->content_length().value_or(0) > limit) {
    return refuse(413, "Request body is too large");
  }
  if (match_.route->before_body) {
    if (auto refused = match_.route->before_body(*request_)) {
      const bool keep = body_absent() && parser_->get().keep_alive();
      return send(std::move(*refused), keep);
    }
  }
  if (match_.route->make_sink) {
    auto made = match_.route->make_sink(*request_);
    if (auto* refused = std::get_if<http::Response>(&made)) {
      const bool keep = body_absent() && parser_->get().keep_alive();
      return send(std::move(*refused), keep);
    }
    parser_->get().body().sink = std::get<std::shared_ptr<http::BodySink>>(std::move(made));
  }
  parser_->body_limit(limit);
  if (const auto declared = parser_->content_length(); declared && *declared > 0) {
    const auto rate = std::max<std::size_t>(1, shared_->slowest_body_bytes_per_second);
    request_deadline_ += std::chrono::seconds(*declared / rate);
    arm(request_deadline_);
  }
  if (parser_->is_done()) return answer();
  if (beast::iequals(parser_->get()[bhttp::field::expect], "100-continue")) {
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    return net::async_write(socket_, net::buffer(kContinue),
                            [self = shared_from_this()](beast::error_code failed, std::size_t) {
                              if (failed) return self->close();
                              self->read_body();
                            });
  }
  read_body();
}

void HttpSession::read_body() {
  bhttp::async_read(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_body(error); });
}

void HttpSession::on_body(beast::error_code error) {
  if (timed_out_) return refuse(408, "Request did not arrive in time");
  if (auto& refusal = parser_->get().body().refusal) {
    // The route's sink stopped the body (a quota or limit passed): its own answer, and the
    // rest of the body is not read.
    auto response = std::move(*refusal);
    drop_sink();
    return send(std::move(response), false);
  }
  if (error == bhttp::error::body_limit) return refuse(413, "Request body is too large");
  if (error == bhttp::error::end_of_stream || error == net::error::eof ||
      error == net::error::connection_reset) {
    return close();
  }
  if (error) return refuse(400, "Bad request");
  answer();
}

void HttpSession::answer() {
  phase_ = Phase::answering;
  disarm();
  auto& request = *request_;
  request.body = std::move(parser_->get().body().text);
  request.sink = std::move(parser_->get().body().sink);
  request.matches = std::move(match_.groups);
  if (is_form(request)) request.params.merge(http::parse_params(request.body));
  const bool keep_alive = parser_->get().keep_alive();
  http::Response response;
  const auto origin = request.get_header_value("Origin");
  if (is_allowed_origin(shared_->cors_origins, origin)) {
    response.set_header("Access-Control-Allow-Origin", origin);
    response.set_header("Vary", "Origin");
  }
  try {
    match_.route->handler(request, response);
  } catch (const std::exception& failure) {
    logging::module("http")->error("{} {} failed: {}", request.method, request.path,
                                   failure.what());
    write_reply(response, error_for_path(request.path, 500, "Internal server error"));
  }
  send(std::move(response), keep_alive);
}

void HttpSession::drop_sink() {
  if (parser_) parser_->get().body().sink.reset();
  if (request_) request_->sink.reset();
}

void HttpSession::refuse(int status, const std::string& text) {
  drop_sink();
  // The error's form follows the API the path names. The parser holds the target from the
  // request line on, also when it refused the head afterwards (a declared length above every
  // route's limit is refused before the head counts as done).
  std::string path;
  if (request_) {
    path = request_->path;
  } else if (parser_) {
    const auto target = std::string(parser_->get().target());
    path = target.substr(0, target.find('?'));
  }
  send(response_of(error_for_path(path, status, text)), false);
}

void HttpSession::send(http::Response response, bool keep_alive) {
  phase_ = Phase::writing;
  drop_sink();  // the reply is made: what the sink kept is kept by the route by now
  keep_alive_ = keep_alive && !shared_->stopping;
  const auto status = static_cast<bhttp::status>(response.status);
  if (response.file) {
    file_ = std::move(response.file);
    file_sent_ = 0;
    file_head_.emplace(status, 11);
    for (const auto& [name, value] : response.headers) file_head_->insert(name, value);
    file_head_->keep_alive(keep_alive_);
    file_head_->content_length(file_->length);
    file_serializer_.emplace(*file_head_);
    arm(Clock::now() + shared_->write_timeout);
    return bhttp::async_write_header(
        socket_, *file_serializer_,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
          if (error || self->head_request_) return self->finish_reply(error);
          self->send_file_chunk();
        });
  }
  reply_.emplace(status, 11);
  for (const auto& [name, value] : response.headers) reply_->insert(name, value);
  reply_->keep_alive(keep_alive_);
  const auto size = response.body.size();
  if (head_request_) {
    reply_->content_length(size);
  } else {
    reply_->body() = std::move(response.body);
    reply_->prepare_payload();
  }
  // A long reply gets one write timeout per 64 KiB.
  arm(Clock::now() + shared_->write_timeout * static_cast<int>(1 + size / kChunkBytes));
  bhttp::async_write(socket_, *reply_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->finish_reply(error);
                     });
}

void HttpSession::send_file_chunk() {
  if (file_sent_ >= file_->length) return finish_reply({});
  chunk_.resize(kChunkBytes);
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, file_->length - file_sent_));
  const auto got = file_->read(file_->offset + file_sent_, chunk_.data(), wanted);
  if (got == 0) return close();  // the file shrank under the reply: the length cannot be kept
  file_sent_ += got;
  arm(Clock::now() + shared_->write_timeout);
  net::async_write(socket_, net::buffer(chunk_.data(), got),
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                     if (error) return self->close();
                     self->send_file_chunk();
                   });
}

void HttpSession::finish_reply(beast::error_code error) {
  disarm();
  reply_.reset();
  file_serializer_.reset();
  file_head_.reset();
  file_.reset();
  if (error) return close();
  if (!keep_alive_ || shared_->stopping) return linger();
  wait_for_request();
}

void HttpSession::linger() {
  // A client still sending a refused body would get a reset for its unread bytes, which can
  // destroy the reply before it reads it: stop sending, take (and drop) what still arrives
  // for up to 5 s, then close.
  beast::error_code ignored;
  socket_.shutdown(Socket::shutdown_send, ignored);
  phase_ = Phase::reading;
  timed_out_ = false;
  lingered_ = 0;
  arm(Clock::now() + std::chrono::seconds(5));
  drain();
}

void HttpSession::drain() {
  chunk_.resize(kChunkBytes);
  socket_.async_read_some(net::buffer(chunk_),
                          [self = shared_from_this()](beast::error_code error, std::size_t got) {
                            self->lingered_ += got;
                            if (error || self->timed_out_ || self->lingered_ > kMaxLingerBytes)
                              return self->close();
                            self->drain();
                          });
}

void HttpSession::close() {
  if (phase_ == Phase::closed) return;
  phase_ = Phase::closed;
  drop_sink();  // a body cut off undoes what its sink began
  disarm();
  ++timer_generation_;
  timer_.cancel();  // the pending wait holds the session
  beast::error_code ignored;
  socket_.shutdown(Socket::shutdown_send, ignored);
  socket_.close(ignored);
}

}  // namespace kavun::services
