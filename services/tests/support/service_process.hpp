#pragma once
// The real kavun-services program as a child process on a loopback port, for tests that
// kill it. Its log goes to a file beside the test's data.
#include <sys/types.h>
#include <string>
#include <vector>

namespace kavun::services::testing {

// A loopback port that was free a moment ago.
int free_port();

class ServiceProcess {
 public:
  ServiceProcess(const std::vector<std::string>& args, const std::string& log_file);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Waits (up to 30 s) until the port accepts connections; false when the process died.
  bool wait_ready(int port) const;
  void kill_hard();  // SIGKILL, then reap
  void stop();       // SIGTERM, then reap
  pid_t pid() const { return pid_; }
  // Resident memory of the process in KiB (VmRSS), or -1 when it cannot be read.
  long resident_kib() const;

 private:
  pid_t pid_ = -1;
};

}  // namespace kavun::services::testing
