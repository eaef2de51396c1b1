/*
 * Reads go through a 4 KiB buffer that recv refills only after wait_readable has polled for the
 * smaller of the per-read timeout and the time left to the request's deadline. A poll that ends
 * because the deadline came first sets ran_out_of_time, which the connection loop checks after
 * each request. Writes wait only on the per-write timeout. Every wait goes through poll_for, which
 * retries after signal interruptions.
 */
#include "core/deadline_stream.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavun::services {
namespace {

int poll_for(int socket, short events, std::chrono::milliseconds timeout) {
  pollfd entry{socket, events, 0};
  for (;;) {
    // A negative timeout is clamped to 0 because poll treats a negative value as waiting forever;
    // an already passed deadline thus returns at once.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, timeout.count())));
    if (ready < 0 && errno == EINTR) continue;
    // Errors and invalid descriptors come back as -1 rather than as readiness; a hang-up still
    // counts as ready, and the following recv then returns 0.
    if (ready > 0 && (entry.revents & (POLLERR | POLLNVAL)) != 0) return -1;
    return ready;
  }
}

void address_of(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> service{};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(),
                  service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    // If getnameinfo fails, ip and port keep whatever the caller passed in.
    ip = host.data();
    port = std::atoi(service.data());
  }
}

}  // namespace

int poll_readable(int socket, std::chrono::milliseconds timeout) {
  return poll_for(socket, POLLIN, timeout);
}

DeadlineStream::DeadlineStream(int socket, Timeouts timeouts)
    : socket_(socket), timeouts_(timeouts) {}

void DeadlineStream::begin_request(Clock::time_point deadline) {
  deadline_ = deadline;
  ran_out_of_time_ = false;
}

bool DeadlineStream::wait_readable() {
  // Rounding up keeps a final fraction of a millisecond (0.4 ms becomes 1) from counting as
  // expired.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) {
    ran_out_of_time_ = true;
    return false;
  }
  // Only a timeout of a poll bounded by the deadline marks the request as late: with 2 s left and
  // a 5 s read timeout, the poll waits 2 s and a zero result sets the flag, while a per-read
  // timeout merely fails this read.
  const bool deadline_first = left <= timeouts_.read;
  const int ready = poll_for(socket_, POLLIN, deadline_first ? left : timeouts_.read);
  if (ready == 0 && deadline_first) ran_out_of_time_ = true;
  return ready > 0;
}

bool DeadlineStream::is_readable() const {
  if (has_buffered()) return true;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
  // Unlike wait_readable this never sets ran_out_of_time.
  return left.count() > 0 && poll_for(socket_, POLLIN, std::min(left, timeouts_.read)) > 0;
}

bool DeadlineStream::is_writable() const { return poll_for(socket_, POLLOUT, timeouts_.write) > 0; }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (size == 0) return 0;
  // httplib reads the request line and headers a byte at a time: serve those from a buffer.
  if (!has_buffered()) {
    if (!wait_readable()) return -1;
    ssize_t got = 0;
    do {
      got = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    // Zero (peer closed) or -1 is passed straight through, leaving the buffer empty.
    if (got <= 0) return got;
    buffer_begin_ = 0;
    buffer_end_ = static_cast<std::size_t>(got);
  }
  // One call returns at most what is buffered from a single recv; callers wanting more call again.
  const auto count = std::min(size, buffer_end_ - buffer_begin_);
  std::memcpy(ptr, buffer_.data() + buffer_begin_, count);
  buffer_begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  // May send fewer than size bytes; the count sent is returned for the caller to continue.
  if (!is_writable()) return -1;
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    address_of(address, length, ip, port);
  }
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    address_of(address, length, ip, port);
  }
}

}  // namespace kavun::services
