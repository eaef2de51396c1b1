/*
 * Starts the built service program as a child process and controls it with signals. The
 * constructor builds an argv whose first entry is the binary path and forks. The child sends
 * stdout and stderr to the log file before exec, and exits with 127 if exec fails. wait_ready
 * polls the port until it accepts a connection, checking each time that the child is still alive.
 * stop and kill_hard signal and reap it, leaving pid_ at -1 so a second call does nothing.
 */
#include "support/service_process.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <arpa/inet.h>

namespace kavun::services::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A probe connection; the socket is closed at once whether or not it connected.
bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  auto address = loopback(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Binding to port 0 makes the kernel choose a port, which getsockname reads back before the socket
// is closed.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  auto address = loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const std::string& log_file) {
  std::vector<std::string> argv_text = {KAVUN_SERVICES_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of argv_text, which stay alive until execv in the child.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    const int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execv(argv[0], argv.data());
    // _exit skips the atexit handlers and stdio flushes the child inherited from the parent.
    _exit(127);
  }
}

ServiceProcess::~ServiceProcess() { stop(); }

bool ServiceProcess::wait_ready(int port) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // waitpid with WNOHANG returns nonzero once the child has exited, reaping it, or on error. A
    // crashed service therefore ends the wait early instead of after 30 s.
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) return false;
    if (accepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ServiceProcess::kill_hard() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaping after the signal leaves no zombie, and the process is gone when this returns.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ServiceProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

long ServiceProcess::resident_kib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // A line reads like "VmRSS:   12345 kB"; stol skips the spaces and stops at the unit, giving
    // 12345.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace kavun::services::testing
