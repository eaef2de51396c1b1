#pragma once
// A local service program (kavun-services) that this program runs for as long as it runs: where
// no service manager starts the services on demand, the host starts them itself. Owns the
// child process; ending the value (or this program, even by a crash) stops it. Each operating
// system's folder implements it (platform/linux/system/ here).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::platform {

struct ServicesLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program name
  std::filesystem::path log_file;      // standard output and error, appended to
};

class ServicesProcess {
 public:
  // Starts the program; fails when the log cannot be opened or the program cannot be run.
  // Call from the main thread: where the system ties the child's life to the thread that
  // started it, that thread lives as long as the program.
  static Result<ServicesProcess> create(const ServicesLaunch& launch);

  ServicesProcess(ServicesProcess&& other) noexcept;
  ServicesProcess& operator=(ServicesProcess&& other) noexcept;
  ServicesProcess(const ServicesProcess&) = delete;
  ServicesProcess& operator=(const ServicesProcess&) = delete;
  // Asks the program to stop (it finishes the requests in hand), waits up to `kStopLimit`, then
  // kills it.
  ~ServicesProcess();

  static constexpr std::chrono::seconds kStopLimit{5};

  [[nodiscard]] pid_t pid() const { return pid_; }
  // False once the program has ended (it is then reaped).
  bool running();

 private:
  explicit ServicesProcess(pid_t pid) : pid_(pid) {}
  void stop();

  pid_t pid_ = -1;
};

}  // namespace kavun::platform
