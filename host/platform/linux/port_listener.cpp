#include "platform/linux/port_listener.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kavun::platform::linux_shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kListenState = "0A";

template <class Number>
bool parse_number(std::string_view text, Number& value, int base) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The processes of this user that hold the socket with `inode` in a descriptor.
std::vector<fs::path> holders_of(uint64_t inode) {
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::vector<fs::path> holders;
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    struct stat info {};
    if (::stat(process.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
    std::error_code fd_error;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      if (fs::read_symlink(fd.path(), link_error).native() == wanted) {
        holders.push_back(process.path());
        break;
      }
    }
  }
  return holders;
}

}  // namespace

std::vector<ListeningSocket> listening_sockets(std::string_view proc_net_text,
                                               unsigned short port) {
  std::vector<ListeningSocket> sockets;
  std::istringstream lines{std::string(proc_net_text)};
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    const size_t colon = local.rfind(':');
    unsigned local_port = 0;
    ListeningSocket socket{};
    if (state != kListenState || colon == std::string::npos ||
        !parse_number(std::string_view(local).substr(colon + 1), local_port, 16) ||
        local_port != port || !parse_number(std::string_view(uid), socket.owner, 10) ||
        !parse_number(std::string_view(inode), socket.inode, 10)) {
      continue;
    }
    sockets.push_back(socket);
  }
  return sockets;
}

PortHolder port_holder(unsigned short port, const fs::path& our_program) {
  std::vector<ListeningSocket> sockets = listening_sockets(read_text("/proc/net/tcp"), port);
  const auto v6 = listening_sockets(read_text("/proc/net/tcp6"), port);
  sockets.insert(sockets.end(), v6.begin(), v6.end());
  if (sockets.empty()) return PortHolder::Nobody;
  for (const auto& socket : sockets) {
    if (socket.owner != ::getuid()) return PortHolder::OtherProgram;
    const auto holders = holders_of(socket.inode);
    if (holders.empty()) return PortHolder::OtherProgram;
    for (const auto& holder : holders) {
      if (!same_file(holder / "exe", our_program)) return PortHolder::OtherProgram;
    }
  }
  return PortHolder::ThisProgram;
}

}  // namespace kavun::platform::linux_shell
