#pragma once
// A program started by a test, killed (and reaped) when the value goes out of scope.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavun::testing {

class ChildProcess {
 public:
  // Starts `program` with `args`; `environment` entries are added to (or replace) the test's
  // own environment. Standard output and error go to `log_file` when given.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {},
               const std::optional<std::filesystem::path>& log_file = std::nullopt);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // True while the program has not ended.
  bool running();
  // Waits up to `limit` for the program to end; its exit status, or nothing on time-out.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short free_port();

// True when something accepts connections on 127.0.0.1:`port`.
bool port_answers(unsigned short port);

// Waits up to `limit` until nothing answers on 127.0.0.1:`port` (a suite before, or a program a
// developer left running, letting it go); false when it stayed taken. Tests that need one of
// the fixed ports then fail and say which; they never skip.
bool wait_until_free(unsigned short port, std::chrono::seconds limit);

struct CommandOutput {
  std::optional<int> status;  // nothing when it ran past its limit (it is then ended)
  std::string text;           // standard output and error together
};

// Runs `program` to its end, for at most `limit`, and answers what it printed.
CommandOutput run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         std::chrono::milliseconds limit);

}  // namespace kavun::testing
