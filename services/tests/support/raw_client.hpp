#pragma once
// A plain socket to the service, for requests no HTTP client would send: floods, trickles,
// odd lengths, idle connections, other source addresses, Unix sockets.
#include <chrono>
#include <string>

namespace kavun::services::testing {

class RawClient {
 public:
  // TCP to 127.0.0.1:port, from `source` (any 127/8 address) when given.
  explicit RawClient(int port, const std::string& source = "");
  // A Unix socket at `path`.
  static RawClient unix_socket(const std::string& path);
  ~RawClient();
  RawClient(RawClient&& other) noexcept;
  RawClient& operator=(RawClient&&) = delete;
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False once the peer stopped taking bytes (closed or reset).
  bool send_text(const std::string& text);
  // What arrives until the peer closes or `limit` passes (then "<open>" is appended).
  std::string read_until_closed(std::chrono::milliseconds limit);
  // What arrives until a whole reply head and its Content-Length of body are in, or `limit`.
  std::string read_reply(std::chrono::milliseconds limit);
  // True when the peer has closed the connection (within `limit`).
  bool closed_within(std::chrono::milliseconds limit);

 private:
  RawClient() = default;
  int socket_ = -1;
  bool connected_ = false;
};

// "HTTP/1.1 431 ..." -> 431; 0 when the text is no reply.
int status_of(const std::string& reply);

}  // namespace kavun::services::testing
