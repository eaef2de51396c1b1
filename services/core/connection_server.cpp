/*
 * Serves each accepted connection as a keep-alive loop over a DeadlineStream, giving every request
 * its own deadline before httplib's process_request parses and answers it. A thread_local record
 * of the connection's stream and limits lets handlers running on the same thread extend that
 * deadline or ask whether it passed. The scope object sets the record for the loop's duration and
 * clears it on every exit.
 */
#include "core/connection_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "core/deadline_stream.hpp"

namespace kavun::services {
namespace {

// The connection served on this thread, for the two functions below.
struct CurrentConnection {
  DeadlineStream* stream = nullptr;
  const ConnectionLimits* limits = nullptr;
};
// Each connection runs on its own thread, so a null stream here means no connection is being
// served on this thread, and both functions below then do nothing.
thread_local CurrentConnection current;

// Points `current` at one connection for its lifetime.
class CurrentConnectionScope {
 public:
  CurrentConnectionScope(DeadlineStream& stream, const ConnectionLimits& limits) {
    current = CurrentConnection{&stream, &limits};
  }
  ~CurrentConnectionScope() { current = CurrentConnection{}; }
  CurrentConnectionScope(const CurrentConnectionScope&) = delete;
  CurrentConnectionScope& operator=(const CurrentConnectionScope&) = delete;
};

// Microseconds are truncated to whole milliseconds: (5, 1500) gives 5001 ms.
std::chrono::milliseconds milliseconds(time_t seconds, time_t microseconds) {
  return std::chrono::seconds(seconds) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::microseconds(microseconds));
}

}  // namespace

void ConnectionServer::widen_listen_queue() {
  // Linux takes a second listen() on a listening socket as a new queue length.
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool ConnectionServer::process_and_close_socket(socket_t socket) {
  DeadlineStream stream(socket, {milliseconds(read_timeout_sec_, read_timeout_usec_),
                                 milliseconds(write_timeout_sec_, write_timeout_usec_)});
  const CurrentConnectionScope scope(stream, limits_);
  const std::chrono::seconds idle(keep_alive_timeout_sec_);
  bool served = false;
  // Counts down the requests still allowed; on the last pass (left == 1) process_request is told
  // to close after replying, so a count of 5 serves at most 5 requests.
  for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.wait_for_request(idle, [this] { return stopping(); })) break;
    // The deadline runs from the moment the first byte of a request is readable, not from when the
    // connection opened.
    stream.begin_request(DeadlineStream::Clock::now() + limits_.request_deadline);
    bool client_closes = false;
    served = process_request(stream, left == 1 || stopping(), client_closes, nullptr);
    // A request cut off by the deadline ends the connection, whatever process_request returned.
    if (!served || client_closes || stream.ran_out_of_time()) break;
  }
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
  // Reports only the last request attempted; false when none was served.
  return served;
}

void allow_time_for_body(std::size_t bytes) {
  if (current.stream == nullptr || bytes == 0) return;
  // Integer division: a 1 MiB body at 32 KiB/s adds 1048576 / 32768 = 32 s, and a body under one
  // second's worth adds nothing; the floor of 1 keeps a zero rate from dividing by zero.
  const auto rate = std::max<std::size_t>(1, current.limits->slowest_body_bytes_per_second);
  current.stream->extend_deadline(std::chrono::seconds(bytes / rate));
}

bool request_ran_out_of_time() {
  return current.stream != nullptr && current.stream->ran_out_of_time();
}

}  // namespace kavun::services
