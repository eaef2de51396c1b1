#include "bridge/dispatcher.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <asio/post.hpp>

#include "common/logging.hpp"

namespace kavun::bridge {
namespace {

// Runs a command body so that it can only ever answer: an exception it lets escape (a bad
// allocation, a library's own throw) becomes an error text naming the command.
CommandResult run_guarded(const Command& command, const Json& args, CommandContext& context) {
  try {
    return command.body(args, context);
  } catch (const std::exception& exception) {
    logging::module("bridge")->error("{} failed: {}", command.name, exception.what());
    return fail("Command " + command.name + " failed: " + exception.what());
  } catch (...) {
    logging::module("bridge")->error("{} failed", command.name);
    return fail("Command " + command.name + " failed");
  }
}

}  // namespace

std::string not_found_text(const std::string& name) { return "Command " + name + " not found"; }

std::string not_allowed_text(const std::string& name) {
  return "Command " + name + " not allowed by ACL";
}

std::string reply_envelope(const CommandResult& result) {
  // Texts from the system (file names, error messages) may hold bytes that are not UTF-8;
  // they are shown as U+FFFD rather than failing the answer.
  const Json envelope = result ? Json{{"ok", *result}} : Json{{"error", result.error()}};
  return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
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
  // The operation owns the responder once it runs; a throw before it answered must still
  // answer, and exactly once.
  auto answered = std::make_shared<bool>(false);
  Responder once = [answered, respond = std::move(respond)](CommandResult result) {
    if (std::exchange(*answered, true)) return;
    respond(std::move(result));
  };
  try {
    operation->second(call.args, once);
  } catch (const std::exception& exception) {
    logging::module("bridge")->error("{} failed: {}", call.name, exception.what());
    once(fail("Command " + call.name + " failed: " + exception.what()));
  } catch (...) {
    once(fail("Command " + call.name + " failed"));
  }
}

void Dispatcher::run_command(const Command& command, Json args, Responder respond) {
  if (command.runs_on == RunsOn::MainThread) {
    return respond(run_guarded(command, args, context_));
  }
  // Runtime tasks answer through the main loop, where the page's reply object lives.
  asio::post(context_.runtime,
             [this, command, args = std::move(args), respond = std::move(respond)]() mutable {
               auto result = run_guarded(command, args, context_);
               context_.host.post_to_main(
                   [respond = std::move(respond), result = std::move(result)]() mutable {
                     respond(std::move(result));
                   });
             });
}

}  // namespace kavun::bridge
