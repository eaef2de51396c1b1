#pragma once
// The command line of the platform's keep-awake tool, tied to one process id.
#include <string>
#include <vector>

#include <sys/types.h>

namespace kavun::keep_awake {

// One platform's command line; "{pid}" inside an argument stands for the host's process id.
struct CommandTemplate {
  const char* platform;
  std::vector<std::string> arguments;  // the program first, looked up on the search path
};

// macOS: caffeinate holds idle, disk and system sleep assertions until the process ends.
CommandTemplate macos_command();
// Linux: systemd-inhibit holds an idle and sleep inhibitor for as long as the command it
// runs lives; that command waits for the process to end.
CommandTemplate linux_command();

// The template of the platform this program was built for.
CommandTemplate platform_command();

// `command` with every "{pid}" replaced by `pid` in decimal.
std::vector<std::string> command_line(const CommandTemplate& command, pid_t pid);

}  // namespace kavun::keep_awake
