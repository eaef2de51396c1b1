/*
 * Decides who listens on a local TCP port. It parses /proc/net/tcp and tcp6 for listening sockets
 * on that port, then finds which of this user's processes hold each socket's inode through
 * /proc/PID/fd. Each holder is classed by the program file it runs. port_holder joins these steps;
 * listening_sockets, user_manager_arguments and judge_holders work on text and values alone.
 */
#include "platform/linux/port_listener.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kavun::platform::linux_shell {
namespace {

namespace fs = std::filesystem;

// The kernel's listening state as the state column spells it.
constexpr std::string_view kListenState = "0A";

template <class Number>
bool parse_number(std::string_view text, Number& value, int base) {
  // Only a parse that consumes the whole text counts, so an empty field or trailing characters are
  // rejected rather than read as a prefix.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, which the callers read as no sockets or
  // no arguments.
  text << in.rdbuf();
  return text.str();
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  // Comparing device and inode matches two paths to one file, such as a /proc/PID/exe link and
  // either merged-/usr name; stat follows links.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The program files a user's service manager runs (Debian's merged /usr has both names).
constexpr std::array<std::string_view, 2> kServiceManagerPrograms = {"/usr/lib/systemd/systemd",
                                                                     "/lib/systemd/systemd"};

HolderKind kind_of(const fs::path& process, const fs::path& our_program) {
  const fs::path exe = process / "exe";
  if (same_file(exe, our_program)) return HolderKind::Program;
  const bool runs_manager =
      std::any_of(kServiceManagerPrograms.begin(), kServiceManagerPrograms.end(),
                  [&exe](std::string_view program) { return same_file(exe, fs::path(program)); });
  // Running systemd is not enough: only a process started with --user counts, so any other systemd
  // process stays Other.
  if (runs_manager && user_manager_arguments(read_text(process / "cmdline"))) {
    return HolderKind::ServiceManager;
  }
  return HolderKind::Other;
}

// The processes of this user that hold the socket with `inode` in a descriptor.
std::vector<fs::path> holders_of(uint64_t inode) {
  // Each descriptor of a socket links to "socket:[INODE]", so inode 4242 is looked for as the link
  // text socket:[4242].
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::vector<fs::path> holders;
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    // Only numeric entries of /proc are processes; entries such as self or net are skipped.
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    struct stat info {};
    // Processes of other users are skipped by the owner of their /proc directory.
    if (::stat(process.path().c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
    std::error_code fd_error;
    // An unreadable fd directory, such as that of a process that ended meanwhile, sets fd_error
    // and yields no entries, so the process is skipped.
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      if (fs::read_symlink(fd.path(), link_error).native() == wanted) {
        holders.push_back(process.path());
        // One matching descriptor is enough; a process is listed once, however many descriptors it
        // has on the socket.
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
    // Lines with fewer than ten fields are skipped.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    // The local address is "HEXADDR:HEXPORT"; rfind takes the last colon, and port 8080 appears as
    // 1F90.
    const size_t colon = local.rfind(':');
    unsigned local_port = 0;
    ListeningSocket socket{};
    // A socket is kept only in the listening state and on the wanted port, with its uid and inode
    // both parsed in decimal.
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

PortHolder judge_holders(const std::vector<SocketHolders>& sockets, uid_t user,
                         ServiceManager manager) {
  // Nothing listening is Nobody, before any rule below applies.
  if (sockets.empty()) return PortHolder::Nobody;
  const auto legitimate = [manager](HolderKind kind) {
    return kind == HolderKind::Program ||
           (kind == HolderKind::ServiceManager && manager == ServiceManager::Accepted);
  };
  for (const auto& socket : sockets) {
    // One failing socket decides OtherProgram: it belongs to another user, or no process of this
    // user was found holding it, or one of its holders is not legitimate.
    if (socket.owner != user || socket.holders.empty() ||
        !std::all_of(socket.holders.begin(), socket.holders.end(), legitimate)) {
      return PortHolder::OtherProgram;
    }
  }
  return PortHolder::ThisProgram;
}

bool user_manager_arguments(std::string_view cmdline) {
  size_t start = 0;
  while (start < cmdline.size()) {
    // The last argument may lack its NUL; it then runs to the end of the text.
    size_t end = cmdline.find('\0', start);
    if (end == std::string_view::npos) end = cmdline.size();
    // Argument 0 is the program name and is never taken for a flag, and "--user" must be a whole
    // argument, so "--username" does not match.
    if (start > 0 && cmdline.substr(start, end - start) == "--user") return true;
    start = end + 1;
  }
  return false;
}

PortHolder port_holder(unsigned short port, const fs::path& our_program, ServiceManager manager) {
  std::vector<ListeningSocket> sockets = listening_sockets(read_text("/proc/net/tcp"), port);
  // IPv4 and IPv6 sockets are judged together, so a port listened on through either one counts.
  const auto v6 = listening_sockets(read_text("/proc/net/tcp6"), port);
  sockets.insert(sockets.end(), v6.begin(), v6.end());
  std::vector<SocketHolders> held;
  for (const auto& socket : sockets) {
    SocketHolders entry{.owner = socket.owner, .holders = {}};
    // Another user's socket is refused whoever holds it; its holders are not looked for.
    if (socket.owner == ::getuid()) {
      for (const auto& process : holders_of(socket.inode)) {
        entry.holders.push_back(kind_of(process, our_program));
      }
    }
    held.push_back(std::move(entry));
  }
  return judge_holders(held, ::getuid(), manager);
}

}  // namespace kavun::platform::linux_shell
