#include "keep_awake/keep_awake.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "keep_awake/keep_awake_command.hpp"

namespace kavun::keep_awake {
namespace {

// Runs `arguments` as a grandchild that nobody in this process waits for. The intermediate
// child exits at once and is reaped here, so the tool is adopted by the system's reaper and
// never lingers as a zombie of the host, however early it ends.
void spawn_detached(std::vector<std::string> arguments) {
  // Everything the children need is prepared before fork: after it only exec and _exit run.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t intermediate = ::fork();
  if (intermediate < 0) return;
  if (intermediate == 0) {
    if (::fork() == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);  // the tool is missing: nothing to report
    }
    ::_exit(0);
  }
  while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void start() noexcept {
  try {
    spawn_detached(command_line(platform_command(), ::getpid()));
  } catch (...) {
    // Out of memory while building the command line: start without keeping awake.
  }
}

}  // namespace kavun::keep_awake
