#pragma once
// The listening socket, opened one of three ways: a TCP address and port, a Unix socket file
// (created mode 0600 inside a folder that only its owner may enter; a stale socket file left
// by an earlier run is replaced, a live one refuses the start), or a socket handed over by the
// service manager (LISTEN_PID names this process and LISTEN_FDS is at least 1: descriptor 3).
// Owns the descriptor until release() and removes the socket file it created.
#include <string>

#include <sys/types.h>

#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::services {

class ListenSocket {
 public:
  static Result<ListenSocket> tcp(const std::string& host, int port);
  static Result<ListenSocket> unix_socket(const std::string& path);
  // The socket the service manager passed, when it passed one to this process.
  static Result<ListenSocket> inherited(const Environment& environment, pid_t pid);
  static bool is_inherited(const Environment& environment, pid_t pid);

  ListenSocket(ListenSocket&& other) noexcept;
  ListenSocket& operator=(ListenSocket&& other) noexcept;
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;
  ~ListenSocket();

  int descriptor() const { return fd_; }
  int family() const { return family_; }
  // The TCP port (0 for a Unix socket).
  int port() const;
  // True when only this machine can connect: a Unix socket or a loopback address.
  bool local_only() const;
  // "127.0.0.1:8787", "unix:/run/…" or "inherited unix:/…".
  const std::string& description() const { return description_; }
  // Hands the descriptor over (to the acceptor); the socket file stays owned here.
  int release();

 private:
  ListenSocket(int fd, int family, std::string description, std::string owned_file = {})
      : fd_(fd),
        family_(family),
        description_(std::move(description)),
        owned_file_(std::move(owned_file)) {}

  void close_and_remove();

  int fd_ = -1;
  int family_ = 0;
  std::string description_;
  std::string owned_file_;
};

}  // namespace kavun::services
