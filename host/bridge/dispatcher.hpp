#pragma once
// Routes every bridge call from the page: the host's own commands by name, and the shell's
// operations ("group.operation" names) under the permission table. Calls are accepted only
// from the main frame of the "main" window showing one of the application's own origins.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/command.hpp"

namespace kavun::bridge {

struct CallSource {
  std::string window_label;
  std::string origin;  // scheme://host[:port] of the calling document
  bool main_frame = false;
};

struct BridgeCall {
  std::string name;
  Json args;
  CallSource source;
};

// Receives the outcome of one call, always on the main thread, exactly once.
using Responder = std::function<void(CommandResult)>;

// A shell operation, run on the main thread; it responds when it is done.
using ShellOperation = std::function<void(const Json& args, Responder respond)>;

class Dispatcher {
 public:
  Dispatcher(std::vector<Command> commands, std::map<std::string, ShellOperation> shell_operations,
             CommandContext& context);

  // Must be called on the main thread.
  void dispatch(BridgeCall call, Responder respond);

 private:
  [[nodiscard]] bool trusted(const CallSource& source) const;
  void run_command(const Command& command, Json args, Responder respond);

  std::map<std::string, Command> commands_;
  std::map<std::string, ShellOperation> shell_operations_;
  CommandContext& context_;
};

std::string not_found_text(const std::string& name);
// {"ok": result} or {"error": text} as JSON text, the form the page's bridge receives. Never
// throws: bytes that are not UTF-8 become U+FFFD.
std::string reply_envelope(const CommandResult& result);
std::string not_allowed_text(const std::string& name);

}  // namespace kavun::bridge
