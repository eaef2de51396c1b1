/*
 * Waits for the browser's sign-in redirect on a loopback listener. It accepts one connection,
 * reads the request head, checks the state parameter, answers with a small page and returns the
 * code. One deadline timer covers the accept and every read, so the whole wait stays within
 * `limit`. The listener is closed after the first accept, so only one connection is ever handled.
 */
#include "auth/callback_wait.hpp"

#include <array>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "auth/query_param.hpp"
#include "common/logging.hpp"
#include "common/percent_encoding.hpp"

namespace kavun::auth {
namespace {

// The request head must fit in this buffer. Reading stops when it is full, and the parameters are
// taken from whatever arrived.
constexpr size_t kRequestBuffer = 8192;
constexpr const char* kTimeoutText =
    "OAuth timeout: browser did not complete login within 120 seconds";

// The first line for the log, without its query, so the code never reaches the log.
std::string loggable_line(const std::string& request) {
  // Example: "GET /callback?code=abc&state=xyz HTTP/1.1" is logged as "GET /callback".
  const auto line = first_request_line(request);
  if (!line) return "(empty)";
  return line->substr(0, line->find('?'));
}

void close_quietly(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  // Errors are ignored, since the peer may already be gone.
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

}  // namespace

// Written as UTF-8; the browser is told so in the Content-Type header.
const std::string kSignedInPage =
    "<!DOCTYPE html><html><head><meta charset='utf-8'><style>body{font-family:-apple-system,"
    "sans-serif;text-align:center;padding:80px 20px;background:#0f0f0f;color:#fff}h2{color:"
    "#a855f7}p{color:#9ca3af;margin-top:16px}</style></head><body><h2>&#10003; Đăng nhập thành "
    "công!</h2><p>Bạn có thể đóng tab này và quay lại ứng dụng <strong>Zemora</strong>.</p>"
    "</body></html>";

std::string signed_in_answer() {
  // size() counts bytes, so Content-Length is right for the multi-byte UTF-8 text.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(kSignedInPage.size()) + "\r\nConnection: close\r\n\r\n" + kSignedInPage;
}

asio::awaitable<Result<std::string>> wait_for_callback(asio::ip::tcp::acceptor listener,
                                                       std::chrono::steady_clock::duration limit,
                                                       std::string state) {
  using asio::experimental::deferred;
  using asio::experimental::make_parallel_group;
  using asio::experimental::wait_for_one;
  const auto log = logging::module("google_auth");
  log->info("Waiting for OAuth callback...");
  asio::steady_timer deadline(co_await asio::this_coro::executor, limit);

  // Whichever operation finishes first wins and the other is cancelled. An accept_order[0] of 1
  // means the timer came first.
  auto [accept_order, accept_error, socket, accept_timer_error] =
      co_await make_parallel_group(listener.async_accept(deferred), deadline.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  std::error_code ignored;
  // Closed at once, so no second connection is accepted.
  listener.close(ignored);
  if (accept_order[0] == 1) co_return fail(kTimeoutText);
  if (accept_error) co_return fail("Accept error: " + accept_error.message());

  // The request head may come in several pieces: read until its blank line, the end of the
  // buffer or the end of the stream, all within the same deadline.
  std::array<char, kRequestBuffer> buffer{};
  size_t received = 0;
  while (received < buffer.size() &&
         std::string_view(buffer.data(), received).find("\r\n\r\n") == std::string_view::npos) {
    auto [read_order, read_error, got, read_timer_error] =
        co_await make_parallel_group(
            socket.async_read_some(asio::buffer(buffer.data() + received, buffer.size() - received),
                                   deferred),
            deadline.async_wait(deferred))
            .async_wait(wait_for_one(), asio::use_awaitable);
    if (read_order[0] == 1) {
      close_quietly(socket);
      co_return fail(kTimeoutText);
    }
    // Bytes that arrive together with the end of the stream are counted before the loop stops.
    received += got;
    // The end of the stream ends the request (before any byte: an empty request).
    if (read_error == asio::error::eof) break;
    if (read_error) {
      close_quietly(socket);
      co_return fail(read_error.message());
    }
  }
  const std::string request = utf8_lossy(std::string_view(buffer.data(), received));
  log->info("Callback: {}", loggable_line(request));

  auto code = extract_query_param(request, "code");
  const auto error = extract_query_param(request, "error");
  // A missing state compares unequal to the expected one, so a callback with a code or an error
  // but no state fails.
  if ((code || error) && extract_query_param(request, "state") != state) {
    close_quietly(socket);
    co_return fail(kStateMismatch);
  }
  if (code) {
    const std::string answer = signed_in_answer();
    // The write's outcome is taken as a tuple and not checked, so a browser that left early does
    // not lose the code.
    co_await asio::async_write(socket, asio::buffer(answer),
                               asio::experimental::as_tuple(asio::use_awaitable));
    close_quietly(socket);
    co_return std::move(*code);
  }
  close_quietly(socket);
  if (error) {
    co_return fail("Google OAuth denied: " + *error);
  }
  // Reached when the request has neither a code nor an error, such as a stray request to the port.
  co_return fail("No code in callback. Path: " + first_request_line(request).value_or(""));
}

}  // namespace kavun::auth
