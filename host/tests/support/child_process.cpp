/*
 * Runs programs for tests through fork and execv. Each child gets its own process group, extra
 * environment entries and an optional log file; the parent reaps it by polling waitpid. The
 * destructor ends the whole group unless the child was already reaped. Port helpers use plain
 * loopback sockets, and run_to_end combines a child, a time limit and a scratch log into a status
 * and text.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/scratch_dir.hpp"

namespace kavun::testing {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment,
                           const std::optional<std::filesystem::path>& log_file) {
  // The parent returns at once with the child's pid; a failed fork leaves -1, which the destructor
  // then skips.
  pid_ = fork();
  if (pid_ != 0) return;
  // Child: its own process group, so the whole tree can be ended together.
  setpgid(0, 0);
  // Only the child's environment changes, and each entry overwrites a variable of the same name.
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  if (log_file) {
    // When the log cannot be opened, the child keeps the test's own output streams.
    const int fd = open(log_file->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      close(fd);
    }
  }
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // execv takes non-const char*, so the arguments are copied into strings this child may modify.
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // execv does not search PATH, so callers pass full paths such as /usr/bin/env.
  execv(program_text.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the atexit handlers and stdio buffers copied from
  // the parent, and 127 becomes the status the parent reads.
  _exit(127);
}

// Nothing to do if fork failed or the exit was already reaped.
ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status_) return;
  // A negative pid signals the whole group, so programs the child started end too.
  kill(-pid_, SIGTERM);
  if (!wait_for_exit(std::chrono::seconds(5))) {
    kill(-pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(5));
  }
}

bool ChildProcess::running() { return !wait_for_exit(std::chrono::milliseconds(0)); }

// The status is cached because waitpid can reap a pid only once.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A normal exit gives its code; a signal gives 128 + the signal number, so SIGTERM (15)
      // gives 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    // With a zero limit this makes one poll and returns, which is what running() relies on.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Binds port 0 so the kernel picks a port, then reads it back. Closing the socket frees the port,
// so another program may take it before the caller does.
unsigned short free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool port_answers(unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool wait_until_free(unsigned short port, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (port_answers(port)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return true;
}

// The child lives in an inner scope: on time-out its destructor ends it before the log is read, so
// the text is complete.
CommandOutput run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds limit) {
  ScratchDir folder;
  const auto log = folder.path() / "output";
  std::optional<int> status;
  {
    ChildProcess child(program, args, environment, log);
    status = child.wait_for_exit(limit);
  }
  return {status, read_file(log)};
}

}  // namespace kavun::testing
