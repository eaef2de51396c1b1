#include "auth/loopback_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace kavun::auth {
namespace {

std::string os_error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

}  // namespace

Result<LoopbackListener> LoopbackListener::create() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("Failed to bind: " + os_error_text(errno));
  LoopbackListener listener(fd, 0);  // closes the socket on every early return

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  // length starts at the size of sockaddr_in so that getsockname can write the bound address back
  // into the same structure.
  socklen_t length = sizeof(address);
  // The port is known only after bind, so getsockname reads it back. errno is read straight after
  // whichever call failed.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail("Failed to bind: " + os_error_text(errno));
  }
  // The current flags are read first so that adding O_NONBLOCK keeps the others.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail("set_nonblocking failed: " + os_error_text(errno));
  }
  // sin_port is in network byte order; the stored port is in host order.
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    // The socket owned so far is closed before the other's is taken. The self-check stops a
    // self-assignment from closing its own socket.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

// Leaves -1 behind, so the destructor no longer closes the descriptor returned.
int LoopbackListener::release() { return std::exchange(fd_, -1); }

}  // namespace kavun::auth
