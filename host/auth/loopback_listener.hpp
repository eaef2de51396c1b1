#pragma once
// A TCP listener on 127.0.0.1 at a port the system picks, for the browser's single redirect.
#include <cstdint>

#include "common/result.hpp"

namespace kavun::auth {

// Owns the listening socket until it is handed to the asynchronous runtime.
class LoopbackListener {
 public:
  // Binds 127.0.0.1:0, listens and sets non-blocking mode. Failures answer "Failed to bind: "
  // or "set_nonblocking failed: " followed by the system's error text.
  static Result<LoopbackListener> create();

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // Gives up ownership of the socket; the caller closes it from now on.
  int release();

 private:
  LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace kavun::auth
