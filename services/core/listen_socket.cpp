/*
 * Opens the service's listening socket in one of three ways: resolving a TCP host and port,
 * binding a Unix socket file after checking its folder and clearing a stale file, or adopting
 * descriptor 3 from the service manager. Each factory returns a ListenSocket that closes its
 * descriptor when destroyed and unlinks only a socket file it created itself. release() hands the
 * descriptor on while the file stays owned here. port() and local_only() read the bound address
 * back from the descriptor, so they show what the kernel actually chose.
 */
#include "core/listen_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/loopback.hpp"

namespace kavun::services {
namespace {

// Reads errno when called, so it must be called before any other system call can change errno; the
// failure paths below build their text before close().
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The peer address of a bound socket as text, or "" when it has none.
std::string numeric_host(const sockaddr_storage& address, socklen_t length) {
  // NI_NUMERICHOST keeps getnameinfo from doing any name lookup; any failure gives the empty
  // string.
  std::array<char, NI_MAXHOST> host{};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(),
                  nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return host.data();
}

Result<sockaddr_un> unix_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating NUL, so a path of exactly sizeof(sun_path) bytes is refused
  // because the NUL would not fit.
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A socket file at `path` that nobody answers on: left behind by a run that ended without
// removing it. A live socket, or any other kind of file, is not stale.
Result<bool> stale_socket(const std::string& path, const sockaddr_un& address) {
  struct stat status {};
  // lstat inspects a symlink itself rather than its target, so a link at the path fails the socket
  // check below. When nothing exists there (ENOENT), there is nothing to remove and bind can go
  // ahead.
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    return fail(system_error("cannot inspect " + path));
  }
  if (!S_ISSOCK(status.st_mode)) return fail(path + " exists and is not a socket");
  if (status.st_uid != ::geteuid()) return fail(path + " belongs to another user");
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return fail(system_error("socket"));
  // A successful connect means a live listener owns the file; any failed connect is taken to mean
  // the file is stale.
  const bool answers =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(probe);
  if (answers) return fail("another program is serving on " + path);
  return true;
}

// The socket's folder must be the user's own and closed to everybody else: the socket itself
// is the only gate to the service.
Status<> check_private_folder(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    return fail(system_error("cannot inspect " + folder.string()));
  }
  // Any permission bit for group or others (mode & 077) fails the check: 0700 passes, 0750 does
  // not.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return fail("the socket's folder " + folder.string() +
                " must be a folder of this user's that others cannot enter (mode 0700)");
  }
  return Done{};
}

}  // namespace

Result<ListenSocket> ListenSocket::tcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const auto service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return fail("cannot resolve listen address " + host);
  }
  // Taken over only after success, so freeaddrinfo runs on every return below.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error("socket"));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const auto error = system_error("cannot listen on " + host + ":" + service);
    ::close(fd);
    return fail(error);
  }
  ListenSocket socket(fd, found->ai_family, {});
  const bool v6 = found->ai_family == AF_INET6;
  // The port is read back from the socket, so port 0 shows the one the kernel picked. IPv6 hosts
  // are bracketed, for example "[::1]:8787".
  socket.description_ = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(socket.port());
  return socket;
}

Result<ListenSocket> ListenSocket::unix_socket(const std::string& path) {
  auto address = unix_address(path);
  if (!address) return fail(address.error());
  // The folder is checked before anything is removed, so a file in a folder other users can enter
  // is never unlinked.
  if (auto checked = check_private_folder(std::filesystem::path(path).parent_path()); !checked) {
    return fail(checked.error());
  }
  auto stale = stale_socket(path, *address);
  if (!stale) return fail(stale.error());
  // If the unlink fails, the bind below fails with the address in use.
  if (*stale) ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error("socket"));
  // The file is created with the mode the umask leaves: 0600 from its first moment.
  const mode_t previous = ::umask(0177);
  const bool bound =
      ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
  ::umask(previous);
  if (!bound || ::listen(fd, SOMAXCONN) != 0) {
    const auto error = system_error("cannot listen on unix:" + path);
    ::close(fd);
    return fail(error);
  }
  // Passing the path makes this object the file's owner, so it is unlinked on destruction. TCP and
  // inherited sockets own no file.
  return ListenSocket(fd, AF_UNIX, "unix:" + path, path);
}

bool ListenSocket::is_inherited(const Environment& environment, pid_t pid) {
  const auto listen_pid = environment("LISTEN_PID");
  const auto listen_fds = environment("LISTEN_FDS");
  if (!listen_pid || !listen_fds) return false;
  // The PID must match exactly as decimal text, so these variables, when passed on to a child
  // process, are ignored there.
  if (*listen_pid != std::to_string(pid)) return false;
  char* end = nullptr;
  const long count = std::strtol(listen_fds->c_str(), &end, 10);
  // The whole value must be a number of at least 1: "2" is accepted, "0" and "1x" are not. Only
  // descriptor 3 is used, even when more are passed.
  return end != listen_fds->c_str() && *end == '\0' && count >= 1;
}

Result<ListenSocket> ListenSocket::inherited(const Environment& environment, pid_t pid) {
  if (!is_inherited(environment, pid)) return fail("no socket was handed over");
  constexpr int kFirstPassed = 3;
  int type = 0;
  socklen_t length = sizeof(type);
  // The service manager passes its sockets starting at descriptor 3; anything other than a stream
  // socket there is refused.
  if (::getsockopt(kFirstPassed, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return fail("the handed-over descriptor 3 is not a stream socket");
  }
  sockaddr_storage address{};
  length = sizeof(address);
  if (::getsockname(kFirstPassed, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(system_error("getsockname"));
  }
  ::fcntl(kFirstPassed, F_SETFD, FD_CLOEXEC);
  ListenSocket socket(kFirstPassed, address.ss_family, {});
  if (address.ss_family == AF_UNIX) {
    const auto* local = reinterpret_cast<const sockaddr_un*>(&address);
    socket.description_ = std::string("inherited unix:") + local->sun_path;
  } else {
    socket.description_ =
        "inherited " + numeric_host(address, length) + ":" + std::to_string(socket.port());
  }
  return socket;
}

// The moved-from object keeps fd -1 and no file, so its destructor closes and removes nothing.
ListenSocket::ListenSocket(ListenSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      family_(other.family_),
      description_(std::move(other.description_)),
      owned_file_(std::exchange(other.owned_file_, {})) {}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
  if (this != &other) {
    // Closes this object's own descriptor and removes its own file before taking over the other's.
    close_and_remove();
    fd_ = std::exchange(other.fd_, -1);
    family_ = other.family_;
    description_ = std::move(other.description_);
    owned_file_ = std::exchange(other.owned_file_, {});
  }
  return *this;
}

ListenSocket::~ListenSocket() { close_and_remove(); }

void ListenSocket::close_and_remove() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // This runs even after release(), so the socket file is still removed when this object dies.
  if (!owned_file_.empty()) ::unlink(std::exchange(owned_file_, {}).c_str());
}

// After this the destructor no longer closes the descriptor; the caller owns it.
int ListenSocket::release() { return std::exchange(fd_, -1); }

int ListenSocket::port() const {
  // Unix sockets, a released descriptor and a failed getsockname all give 0.
  if (family_ != AF_INET && family_ != AF_INET6) return 0;
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  const int fd = fd_;
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
}

bool ListenSocket::local_only() const {
  // A Unix socket can only be reached through this machine's file system.
  if (family_ == AF_UNIX) return true;
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  // Judges the address the socket is actually bound to, not the host text passed to tcp(). An
  // address that cannot be read counts as not local.
  return is_loopback_host(numeric_host(address, length));
}

}  // namespace kavun::services
