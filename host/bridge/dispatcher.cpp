#include "bridge/dispatcher.hpp"

#include <algorithm>

#include <asio/post.hpp>

#include "logging/log.hpp"

namespace kavun::bridge {

std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

std::string not_allowed_text(const std::string& name) {
  return "Command " + name + " not allowed by ACL";
}

Dispatcher::Dispatcher(std::vector<Command> commands,
                       std::map<std::string, ShellOperation> shell_operations,
                       CommandContext& context)
    : shell_operations_(std::move(shell_operations)), context_(context) {
  for (auto& command : commands) {
    auto name = command.name;
    commands_.emplace(std::move(name), std::move(command));
  }
}

bool Dispatcher::trusted(const CallSource& source) const {
  const auto& capability = context_.config.capability;
  if (!source.main_frame || source.window_label != capability.window_label) return false;
  return std::find(capability.origins.begin(), capability.origins.end(), source.origin) !=
         capability.origins.end();
}

void Dispatcher::dispatch(BridgeCall call, Responder respond) {
  // The commands reach files, sign-in and updates: a page of any other origin (or a frame
  // embedded in ours, such as a video player) must not call them.
  if (!trusted(call.source)) {
    logging::module("bridge")->warn("Refused {} from {}", call.name, call.source.origin);
    return respond(fail(not_allowed_text(call.name)));
  }
  if (const auto it = commands_.find(call.name); it != commands_.end()) {
    return run_command(it->second, std::move(call.args), std::move(respond));
  }
  const bool is_shell_operation = call.name.find('.') != std::string::npos;
  if (!is_shell_operation) return respond(fail(not_found_text(call.name)));
  if (!context_.config.capability.operations.contains(call.name)) {
    return respond(fail(not_allowed_text(call.name)));
  }
  const auto operation = shell_operations_.find(call.name);
  if (operation == shell_operations_.end()) return respond(fail(not_found_text(call.name)));
  operation->second(call.args, std::move(respond));
}

void Dispatcher::run_command(const Command& command, Json args, Responder respond) {
  if (command.runs_on == RunsOn::MainThread) {
    return respond(command.body(args, context_));
  }
  // Runtime tasks answer through the main loop, where the page's reply object lives.
  asio::post(context_.runtime, [this, body = command.body, args = std::move(args),
                                respond = std::move(respond)]() mutable {
    auto result = body(args, context_);
    context_.host.post_to_main(
        [respond = std::move(respond), result = std::move(result)]() mutable {
          respond(std::move(result));
        });
  });
}

}  // namespace kavun::bridge
