/*
 * Supplies each platform's keep-awake command as a template and fills in the process id.
 * platform_command picks the macOS template on macOS and the Linux template on every other OS
 * family.
 */
#include "keep_awake/keep_awake_command.hpp"

#include "platform/system.hpp"

namespace kavun::keep_awake {
namespace {

constexpr std::string_view kPidPlaceholder = "{pid}";

}  // namespace

CommandTemplate macos_command() {
  return {"macos", {"caffeinate", "-i", "-m", "-s", "-w", "{pid}"}};
}

CommandTemplate linux_command() {
  return {"linux",
          {"systemd-inhibit", "--what=idle:sleep", "--who=Kavun Music",
           "--why=Kavun Music keeps the computer awake while it runs", "--mode=block", "tail",
           "--pid={pid}", "-f", "/dev/null"}};
}

CommandTemplate platform_command() {
  return platform::os_family() == platform::OsFamily::MacOS ? macos_command() : linux_command();
}

std::vector<std::string> command_line(const CommandTemplate& command, pid_t pid) {
  std::vector<std::string> arguments = command.arguments;
  for (std::string& argument : arguments) {
    // Only the first "{pid}" in each argument is replaced; for example, "--pid={pid}" with pid
    // 4242 becomes "--pid=4242".
    if (const size_t at = argument.find(kPidPlaceholder); at != std::string::npos) {
      argument.replace(at, kPidPlaceholder.size(), std::to_string(pid));
    }
  }
  return arguments;
}

}  // namespace kavun::keep_awake
