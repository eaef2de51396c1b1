#pragma once
// Who listens on a TCP port of this machine, read from /proc: the listening sockets in
// /proc/net/tcp and /proc/net/tcp6, and the processes (of this user) whose descriptors hold
// them.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace kavun::platform::linux_shell {

struct ListeningSocket {
  uint64_t inode;
  uid_t owner;
};

// The listening sockets on local port `port` in the text of /proc/net/tcp or /proc/net/tcp6.
std::vector<ListeningSocket> listening_sockets(std::string_view proc_net_text, unsigned short port);

// What one process holding a listening socket runs.
enum class HolderKind {
  Program,         // the expected program file (by device and inode)
  ServiceManager,  // this user's service manager (`systemd --user`), holding a socket it
                   // listens on for a service it starts on demand
  Other,
};

// One listening socket: its owner and the kinds of this user's processes that hold it (other
// users' processes cannot be seen).
struct SocketHolders {
  uid_t owner;
  std::vector<HolderKind> holders;
};

// Whether the service manager counts as a legitimate holder of the port.
enum class ServiceManager { Refused, Accepted };

// The rule: ThisProgram when every socket listening on the port belongs to `user` and is held
// only by the expected program or, when `manager` is Accepted, by the user's service manager;
// Nobody when nothing listens; OtherProgram otherwise (a socket of another user, or one that
// no process of this user holds, or held by anything else).
PortHolder judge_holders(const std::vector<SocketHolders>& sockets, uid_t user,
                         ServiceManager manager);

// True when `cmdline` (the NUL-separated arguments of /proc/PID/cmdline) starts a user
// manager: one of its arguments is "--user".
bool user_manager_arguments(std::string_view cmdline);

// judge_holders() of the sockets listening on `port`, read from /proc, for this user and
// `our_program`.
PortHolder port_holder(unsigned short port,
                       const std::filesystem::path& our_program = "/proc/self/exe",
                       ServiceManager manager = ServiceManager::Refused);

}  // namespace kavun::platform::linux_shell
