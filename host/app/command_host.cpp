/*
 * Builds the command machinery in dependency order: the runtime first, so the command context can
 * take its io_context and the stop source's token, then the dispatcher over that context.
 */
#include "app/command_host.hpp"

#include <asio/post.hpp>

namespace kavun::app {

CommandHost::CommandHost(const config::AppConfig& config, const config::AppPaths& paths,
                         bridge::HostServices& host, std::vector<bridge::Command> commands,
                         std::map<std::string, bridge::ShellOperation> shell_operations,
                         unsigned threads)
    : runtime_(threads),
      context_{config, paths, host, runtime_.context(), stop_.get_token()},
      dispatcher_(std::move(commands), std::move(shell_operations), context_) {}

CommandHost::~CommandHost() {
  // Stop is requested before shutdown joins the threads, so running commands that watch the token
  // can end and let the joins finish.
  stop_.request_stop();
  runtime_.shutdown();
}

void CommandHost::dispatch(bridge::BridgeCall call, bridge::Responder respond) {
  dispatcher_.dispatch(std::move(call), std::move(respond));
}

void CommandHost::run_in_background(std::function<void()> task) {
  asio::post(runtime_.context(), std::move(task));
}

}  // namespace kavun::app
