#pragma once
// A listening TCP socket of this test process on 127.0.0.1, at a port the system picks.
namespace kavun::testing {

class LoopbackSocket {
 public:
  explicit LoopbackSocket(int backlog = 4);
  ~LoopbackSocket();
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] unsigned short port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

}  // namespace kavun::testing
