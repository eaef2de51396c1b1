#pragma once
// One client connection, from its accept to its close: it owns the socket, the read buffer,
// the parser of the request in hand and the one timer that bounds every wait. Waiting for a
// request holds no thread; each phase has its deadline: the idle timeout before a request's
// first byte, the request deadline for its line, headers and body (longer for a large declared
// body), and the write timeout for each piece of the reply. A request is answered on the
// thread that read it: all of a session's work runs on the one thread its I/O context has.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>

#include "core/connection_limits.hpp"
#include "core/request_body.hpp"
#include "core/request_head.hpp"
#include "core/router.hpp"

namespace kavun::services {

class HttpSession;

// What every session of one server reads, and the list of open sessions (to stop them).
struct SessionShared {
  std::chrono::seconds request_deadline{30};
  std::chrono::seconds idle_timeout{5};
  std::chrono::seconds write_timeout{10};
  // Large bodies may take one more second per this many bytes (an upload over a slow line).
  std::size_t slowest_body_bytes_per_second = 32 * 1024;
  std::size_t max_body_bytes = 1024 * 1024;
  std::size_t largest_body_bytes = 1024 * 1024;
  http::HeadLimits head;
  std::vector<std::string> cors_origins;
  const http::Router* router = nullptr;
  std::atomic<bool> stopping{false};

  std::mutex sessions_mutex;
  std::unordered_map<HttpSession*, std::weak_ptr<HttpSession>> sessions;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Socket = boost::asio::generic::stream_protocol::socket;

  // `thread_load` counts the open sessions of the thread this one runs on.
  HttpSession(Socket socket, std::shared_ptr<SessionShared> shared, ConnectionLimits::Place place,
              std::string remote_addr, std::shared_ptr<std::atomic<std::size_t>> thread_load);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  void start();
  // Closes the connection if it is waiting for a request or its head; a request in hand is
  // answered first.
  void stop_when_idle();

 private:
  using Clock = std::chrono::steady_clock;
  using Parser = boost::beast::http::request_parser<RequestBody>;
  enum class Phase { idle, reading, answering, writing, closed };

  void wait_for_request();
  void read_head();
  void on_head(boost::beast::error_code error);
  void read_body();
  void on_body(boost::beast::error_code error);
  void answer();
  // Lets go of the sink of the request in hand (its unfinished work is undone).
  void drop_sink();
  // Answers with the error form and closes the connection afterwards.
  void refuse(int status, const std::string& text);
  void send(http::Response response, bool keep_alive);
  void send_file_chunk();
  void finish_reply(boost::beast::error_code error);
  void close();
  // Closes after letting the client's unread bytes drain for a moment.
  void linger();
  void drain();
  // Sets the deadline of the current wait; when it passes first, the wait is cancelled. The
  // timer is only restarted for a deadline earlier than the one it waits for: a later one is
  // taken up when it fires, so a request in the usual order costs no timer operation.
  void arm(Clock::time_point deadline);
  void disarm();
  void wait_timer(Clock::time_point until);
  void on_timer();
  // True when the request in hand carries no body still to be read.
  bool body_absent() const;

  Socket socket_;
  std::shared_ptr<SessionShared> shared_;
  ConnectionLimits::Place place_;
  std::string remote_addr_;
  std::shared_ptr<std::atomic<std::size_t>> thread_load_;
  boost::asio::steady_timer timer_;
  std::uint64_t timer_generation_ = 0;
  bool timer_waiting_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timed_out_ = false;
  Phase phase_ = Phase::idle;
  Clock::time_point request_deadline_{};

  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::optional<http::Request> request_;
  http::RouteMatch match_;
  bool head_request_ = false;

  // The reply in flight: a text body, or a head and then chunks of a file.
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> reply_;
  std::optional<boost::beast::http::response<boost::beast::http::empty_body>> file_head_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::empty_body>>
      file_serializer_;
  std::shared_ptr<http::FileWindow> file_;
  std::uint64_t file_sent_ = 0;
  std::vector<char> chunk_;
  bool keep_alive_ = false;
  std::size_t lingered_ = 0;
};

}  // namespace kavun::services
