#include "platform/services_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace kavun::platform {
namespace {

using namespace std::chrono_literals;

// Runs in the child between fork and exec: only calls that are safe there.
[[noreturn]] void exec_child(pid_t parent, int log, int status_pipe, const char* program,
                             char* const* argv) {
  // The services end with this program, even when it is killed: the system sends them
  // SIGTERM when the thread that started them ends.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
  // Descriptors this program left inheritable (the toolkit's, say) are not handed on.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) {
    const int error = errno;
    (void)::write(status_pipe, &error, sizeof error);
    ::_exit(127);
  }
  ::execv(program, argv);
  const int error = errno;
  (void)::write(status_pipe, &error, sizeof error);  // the pipe closes on a successful exec
  ::_exit(127);
}

}  // namespace

Result<ServicesProcess> ServicesProcess::create(const ServicesLaunch& launch) {
  const int log = ::open(launch.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) {
    return fail("cannot open " + launch.log_file.string() + ": " + std::strerror(errno));
  }
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    ::close(log);
    return fail(std::string("cannot start ") + launch.program.string() + ": " +
                std::strerror(errno));
  }
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> words{launch.program.string()};
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(parent, log, status[1], words.front().c_str(), argv.data());
  const int fork_error = errno;
  ::close(log);
  ::close(status[1]);
  if (pid < 0) {
    ::close(status[0]);
    return fail(std::string("cannot start ") + launch.program.string() + ": " +
                std::strerror(fork_error));
  }
  // Nothing to read means the program runs; a number is the errno of the failed start.
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(status[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(status[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    ::waitpid(pid, nullptr, 0);
    return fail("cannot run " + launch.program.string() + ": " + std::strerror(exec_error));
  }
  return ServicesProcess(pid);
}

ServicesProcess::ServicesProcess(ServicesProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)) {}

ServicesProcess& ServicesProcess::operator=(ServicesProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ServicesProcess::~ServicesProcess() { stop(); }

bool ServicesProcess::running() {
  if (pid_ <= 0) return false;
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

void ServicesProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  pid_ = -1;
}

}  // namespace kavun::platform
