#pragma once
// httplib's server with the program's own connection loop. Each connection keeps httplib's
// request parsing, routing and replies, but is read through a DeadlineStream: the whole
// request (line, headers and body) must arrive within the request deadline, so a client
// that trickles its request is dropped instead of holding a thread. The deadline grows with
// the declared body size, at the slowest rate a client may send. Idle keep-alive waits end
// when the server stops.
#include <chrono>
#include <cstddef>

#include <httplib.h>

namespace kavun::services {

struct ConnectionLimits {
  std::chrono::seconds request_deadline{30};
  // Bodies may take one more second per this many bytes (an upload over a slow line).
  std::size_t slowest_body_bytes_per_second = 32 * 1024;
};

class ConnectionServer final : public httplib::Server {
 public:
  explicit ConnectionServer(ConnectionLimits limits) : limits_(limits) {}

  // Raises the listening socket's queue of not yet accepted connections to the system's
  // maximum (httplib asks for very few). Call after binding.
  void widen_listen_queue();

 private:
  bool process_and_close_socket(socket_t socket) override;
  bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

  ConnectionLimits limits_;
};

// For handlers running on a connection thread: gives the request being read more time for a
// body of `bytes` (called before the body is read). No effect on other threads.
void allow_time_for_body(std::size_t bytes);

// True when the request on this connection thread failed because it did not arrive in time.
bool request_ran_out_of_time();

}  // namespace kavun::services
