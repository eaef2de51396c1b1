#pragma once
// The page's commands with everything they run on: the asynchronous runtime, the context the
// command bodies see and the dispatcher. Ending it is ordered so that no command outlives
// what it uses: running transfers are told to stop, the runtime's threads are joined, and
// only then do the dispatcher and the context go.
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "app/async_runtime.hpp"
#include "bridge/dispatcher.hpp"

namespace kavun::app {

class CommandHost {
 public:
  CommandHost(const config::AppConfig& config, const config::AppPaths& paths,
              bridge::HostServices& host, std::vector<bridge::Command> commands,
              std::map<std::string, bridge::ShellOperation> shell_operations, unsigned threads);
  ~CommandHost();
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  // Must be called on the main thread.
  void dispatch(bridge::BridgeCall call, bridge::Responder respond);
  // Runs `task` on the runtime (work that must not hold the main thread).
  void run_in_background(std::function<void()> task);

 private:
  std::stop_source stop_;
  AsyncRuntime runtime_;
  bridge::CommandContext context_;
  bridge::Dispatcher dispatcher_;
};

}  // namespace kavun::app
