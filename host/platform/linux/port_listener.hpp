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

// ThisProgram when every socket listening on `port` belongs to this user and is held only by
// processes running the same program file as `our_program` (by device and inode); Nobody when
// nothing listens; OtherProgram otherwise.
PortHolder port_holder(unsigned short port,
                       const std::filesystem::path& our_program = "/proc/self/exe");

}  // namespace kavun::platform::linux_shell
