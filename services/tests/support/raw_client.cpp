/*
 * Gives tests a raw stream socket to the service, over TCP on loopback or over a Unix socket, for
 * requests that an ordinary HTTP client would not send. Construction connects at once and records
 * only whether connect succeeded. send_text writes whole strings. Both readers poll against a
 * single deadline computed up front, so several slow chunks cannot stretch the total wait past the
 * limit. read_until_closed marks a timeout with a sentinel that closed_within looks for, and
 * read_reply stops once the head and its declared body have arrived.
 */
#include "support/raw_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kavun::services::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at zero so poll never gets a negative wait, which poll
// treats as infinite; a deadline already 5 ms past gives 0.
int left_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

RawClient::RawClient(int port, const std::string& source)
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (!source.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    // If bind fails, the constructor returns with connected_ still false, so the test sees an
    // unconnected client.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

RawClient RawClient::unix_socket(const std::string& path) {
  RawClient client;
  client.socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the buffer is copied, and the zeroed struct keeps the last byte as
  // the terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  client.connected_ =
      ::connect(client.socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  return client;
}

RawClient::~RawClient() {
  if (socket_ >= 0) ::close(socket_);
}

RawClient::RawClient(RawClient&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)), connected_(other.connected_) {}

bool RawClient::send_text(const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // With MSG_NOSIGNAL, writing to a closed peer returns an error instead of raising SIGPIPE,
    // which would end the test process. Partial sends loop until every byte is out.
    const auto got = ::send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (got <= 0) return false;
    sent += static_cast<std::size_t>(got);
  }
  return true;
}

std::string RawClient::read_until_closed(std::chrono::milliseconds limit) {
  std::string received;
  const auto until = Clock::now() + limit;
  for (;;) {
    pollfd entry{socket_, POLLIN, 0};
    const int wait = left_ms(until);
    // A timeout or poll error returns what arrived so far followed by the sentinel.
    if (wait <= 0 || ::poll(&entry, 1, wait) <= 0) return received + "<open>";
    char buffer[4096];
    const auto got = ::recv(socket_, buffer, sizeof(buffer), 0);
    // recv returns 0 when the peer has closed the connection; the text is then returned without
    // the sentinel.
    if (got <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string RawClient::read_reply(std::chrono::milliseconds limit) {
  std::string received;
  const auto until = Clock::now() + limit;
  for (;;) {
    const auto end = received.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::size_t length = 0;
      const auto field = received.find("Content-Length: ");
      // The 16 skipped characters are the field name and its space. A head ending at offset 100
      // with Content-Length: 5 is complete once 109 bytes are in (100 + 4 + 5). The length is
      // looked for only inside the head.
      if (field != std::string::npos && field < end)
        length = std::stoul(received.substr(field + 16));
      if (received.size() >= end + 4 + length) return received;
    }
    pollfd entry{socket_, POLLIN, 0};
    const int wait = left_ms(until);
    if (wait <= 0 || ::poll(&entry, 1, wait) <= 0) return received;
    char buffer[4096];
    const auto got = ::recv(socket_, buffer, sizeof(buffer), 0);
    if (got <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

bool RawClient::closed_within(std::chrono::milliseconds limit) {
  const auto received = read_until_closed(limit);
  // A text shorter than the six-byte sentinel cannot end with it, so it counts as closed.
  return received.size() < 6 || received.substr(received.size() - 6) != "<open>";
}

int status_of(const std::string& reply) {
  // The text must begin with the status line and hold the three digits at offsets 9 to 11;
  // "HTTP/1.1 431" has exactly the 12 characters needed.
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.substr(9, 3).c_str());
}

}  // namespace kavun::services::testing
