#pragma once
// A host command: a plain function of JSON arguments that answers JSON or an error text.
#include <functional>
#include <stop_token>
#include <string>

#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "bridge/host_services.hpp"
#include "common/result.hpp"
#include "config/app_config.hpp"
#include "config/app_paths.hpp"

namespace kavun::bridge {

using Json = nlohmann::json;
using CommandResult = Result<Json>;

// Everything a command body may use. Outlives every command task.
struct CommandContext {
  const config::AppConfig& config;
  const config::AppPaths& paths;
  HostServices& host;
  asio::io_context& runtime;  // the asynchronous runtime (several threads run it)
  // Asked to stop when the program ends: long transfers give up, so the runtime's threads
  // can be joined.
  std::stop_token stop = {};
};

enum class RunsOn {
  MainThread,  // quick reads: run at once inside the dispatcher
  Runtime,     // network and file work: a task on the asynchronous runtime
};

struct Command {
  std::string name;
  RunsOn runs_on;
  std::function<CommandResult(const Json& args, CommandContext& context)> body;
};

}  // namespace kavun::bridge
