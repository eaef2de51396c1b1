#include "app/run.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>

#include <curl/curl.h>

#include "app/command_host.hpp"
#include "app/command_table.hpp"
#include "app/init_script.hpp"
#include "app/local_services.hpp"
#include "app/port_taken_page.hpp"
#include "app/stack_thread.hpp"
#include "app/trusted_origins.hpp"
#include "assets/asset_scope.hpp"
#include "bundle/asset_lookup.hpp"
#include "bundle/page_policy.hpp"
#include "common/logging.hpp"
#include "config/app_config.hpp"
#include "config/app_paths.hpp"
#include "files/playlist_copy.hpp"
#include "media/local_media_server.hpp"
#include "platform/system.hpp"
#include "server/bundle_handler.hpp"
#include "server/ui_server.hpp"
#include "updates/install_recovery.hpp"
#include "updates/update_commands.hpp"

namespace kavun::app {
namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr unsigned kRuntimeThreads = 4;
constexpr unsigned short kUiPort = 3001;

struct AppContext {
  config::AppConfig config;
  config::AppPaths paths;
};

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

Result<AppContext> assemble_context() {
  auto config = config::make_app_config();
  auto paths = config::resolve_app_paths(config.identity.identifier, process_environment());
  if (!paths) return fail(paths.error());
  return AppContext{std::move(config), std::move(*paths)};
}

// Who listens on a local service port: kavun-services counts only as the program file installed
// (or built) beside this one. Without a known program file (an empty path), nothing counts.
ServicesHolderOf services_holder_of(const platform::Shell& shell) {
  const auto running = platform::running_executable();
  std::filesystem::path services = running ? running->parent_path() / "kavun-services" : "";
  return [&shell, services = std::move(services)](unsigned short port) {
    return shell.port_holder_of(port, services);
  };
}

// Runs kavun-services on each local port of the page's service addresses that nobody holds
// (no service manager listens there for them), for as long as this program runs.
std::vector<platform::ServicesProcess> start_missing_services(const bundle::EmbeddedBundle& bundle,
                                                              const AppContext& context,
                                                              const ServicesHolderOf& holder_of) {
  constexpr auto kListenLimit = std::chrono::seconds(15);
  std::vector<platform::ServicesProcess> started;
  const auto addresses = bundle::lookup_asset(bundle, context.config.csp, "/service-addresses.json",
                                              bundle::random_nonce);
  const auto running = platform::running_executable();
  if (!addresses || !running) return started;
  const auto plan = local_services_plan(*running, context.paths.data_dir, context.paths.log_dir,
                                        process_environment());
  for (const auto port : local_service_ports(addresses->bytes)) {
    auto process = start_local_services(port, plan, holder_of, kListenLimit);
    if (!process) {
      logging::module("services")->error("the local services are not running: {}", process.error());
    } else if (*process) {
      logging::module("services")->info("started {} on 127.0.0.1:{}", plan.program.string(), port);
      started.push_back(std::move(**process));
    }
  }
  return started;
}

assets::AssetScope make_asset_scope(const AppContext& context, const platform::Shell& shell) {
  std::vector<std::filesystem::path> roots;
  for (const auto& pattern : context.config.asset_scope) {
    roots.push_back(shell.user_folder(pattern.folder));
  }
  // The copied playlist files are reachable although they sit in a hidden folder; the rest of
  // the data folder (the web view's profile with the sign-in session) and the logs are not.
  return assets::AssetScope(std::move(roots), {files::playlists_root(context.paths.data_dir)},
                            {context.paths.data_dir, context.paths.log_dir});
}

platform::WindowSettings main_window_settings(const config::AppConfig& config) {
  return {
      .label = "main",
      .url = config.ui_origin + "/",
      .html = std::nullopt,
      .title = config.identity.product_name,
      .icon_name = config.identity.identifier,
      .width = 1100,
      .height = 780,
      .min_width = 800,
      .min_height = 600,
      .user_agent =
          "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
          "(KHTML, like Gecko) Version/16.6 Safari/605.1.15",
      .init_script = desktop_init_script(),
  };
}

// Adds `origins` to the origins whose pages may call the shell's operations.
void trust_origins(config::Capability& capability, const std::vector<std::string>& origins) {
  for (const auto& origin : origins) {
    if (std::find(capability.origins.begin(), capability.origins.end(), origin) ==
        capability.origins.end()) {
      capability.origins.push_back(origin);
    }
  }
}

// The window shows the local error page alone; no call is answered and no file is served.
void lock_down(platform::ShellSetup& setup) {
  setup.window.html = port_taken_page();
  setup.trusted_origins.clear();
  setup.on_call = [](bridge::BridgeCall call, bridge::Responder respond) {
    respond(fail(bridge::not_allowed_text(call.name)));
  };
  setup.on_asset = [](const assets::AssetRequest&) {
    return assets::AssetReply{403, "text/plain", {}, assets::AssetBody("the files are not served")};
  };
}

}  // namespace

int run(int argc, char** argv, const bundle::EmbeddedBundle& bundle,
        const ShellFactory& make_shell) {
  // libcurl's global set-up must not race between the runtime's threads: do it once here.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto shell = make_shell(
      argc, argv, {.app_name = "kavun-music", .automation = has_flag(argc, argv, "--automation")});
  if (!shell) {
    std::cerr << "error while running Kavun Music: " << shell.error() << "\n";
    return 1;
  }

  // The context is assembled on a thread of its own with a generous stack.
  std::optional<Result<AppContext>> assembled;
  if (!run_on_thread_with_stack(kContextStackBytes, [&] { assembled = assemble_context(); })) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 101;
  }
  if (!assembled || !*assembled) {
    std::cerr << "failed to create the application context: "
              << (assembled ? assembled->error() : "unknown error") << "\n";
    return 101;
  }
  AppContext context = std::move(assembled->value());
  logging::init({.console = logging::Console::standard_output,
                 .file = context.paths.log_dir / "kavun-music.log"});
  // One instance per desktop session: a second start shows the first one's window and ends,
  // so no window of this program ever loads from a port the first one may let go.
  const bool relaunched = process_environment()(updates::kRelaunchVariable).value_or("") == "1";
  const auto claim = (*shell)->claim_instance(context.config.identity.identifier, relaunched);
  if (claim == platform::InstanceClaim::OtherShown) {
    logging::module("server")->error(
        "Unable to spawn server: Kavun Music already runs in this session; its window is shown");
    return 0;
  }
  // An update that ended half-way (a crash, a power cut) is finished or undone first.
  updates::recover_interrupted_install_of_running_program(updates::current_platform());
  const auto services = start_missing_services(bundle, context, services_holder_of(**shell));
  const auto trusted_origins = trusted_page_origins(context.config, process_environment());
  trust_origins(context.config.capability, trusted_origins);

  // The UI server answers from its own thread before the window exists.
  const auto ui_server = server::UiServer::start(
      {.host = "localhost", .port = std::to_string(kUiPort), .bind_retry = std::chrono::seconds(3)},
      server::make_bundle_handler(bundle, context.config.csp));
  // The window's first load must find the server listening (or known to have failed). When
  // the port is taken, whatever answers there would get the window and the bridge: that is
  // only right for a running instance of this program.
  const bool serves_ui = ui_server->wait_until_bound().ok();
  const bool port_taken_by_another =
      !serves_ui && (*shell)->port_holder(kUiPort) != platform::PortHolder::ThisProgram;
  // Another instance's UI is shown (no session bus told the instances apart): the port may
  // change hands when that instance ends, so its holder is asked again before every load and
  // every command.
  const bool shows_another_instance = !serves_ui && !port_taken_by_another;
  const auto ui_port_still_ours = [&shell] {
    return (*shell)->port_holder(kUiPort) == platform::PortHolder::ThisProgram;
  };
  if (port_taken_by_another) {
    logging::module("server")->error(
        "Port {} is used by another program; the window shows an error page and no command is "
        "answered",
        kUiPort);
  }

  const auto scope = make_asset_scope(context, **shell);
  const std::string ui_origin = context.config.ui_origin;
  // Media elements load local files from a loopback route; the program runs on without it.
  std::string media_base;
  std::unique_ptr<media::LocalMediaServer> media_server;
  if (!port_taken_by_another) {
    auto started = media::LocalMediaServer::start(scope, ui_origin);
    if (started) {
      media_server = std::move(*started);
      media_base = media_server->base();
    } else {
      logging::module("media")->error("{}", started.error());
    }
  }

  // Declared last, so it ends first: commands still running are stopped and joined while
  // everything they use is still there.
  CommandHost commands(context.config, context.paths, **shell,
                       host_commands(std::move(media_base), services_holder_of(**shell)),
                       (*shell)->shell_operations(), kRuntimeThreads);

  platform::ShellSetup setup{
      .window = main_window_settings(context.config),
      .trusted_origins = trusted_origins,
      .web_data_dir = context.paths.data_dir / "webview",
      .on_call =
          [&commands](bridge::BridgeCall call, bridge::Responder respond) {
            commands.dispatch(std::move(call), std::move(respond));
          },
      .on_asset =
          [&scope, ui_origin](const assets::AssetRequest& request) {
            auto with_origin = request;
            with_origin.origin = ui_origin;
            return assets::answer_asset_request(with_origin, scope, bundle::random_nonce);
          },
      .run_in_background =
          [&commands](std::function<void()> task) { commands.run_in_background(std::move(task)); },
  };
  if (shows_another_instance) {
    setup.ui_guard =
        platform::UiGuard{.holds = ui_port_still_ours, .refused_page = port_taken_page()};
    setup.on_call = [&commands, ui_port_still_ours](bridge::BridgeCall call,
                                                    bridge::Responder respond) {
      if (!ui_port_still_ours()) {
        respond(fail(bridge::not_allowed_text(call.name)));
        return;
      }
      commands.dispatch(std::move(call), std::move(respond));
    };
  }
  if (port_taken_by_another) lock_down(setup);
  auto exit_code = (*shell)->run(std::move(setup));
  if (!exit_code) {
    std::cerr << exit_code.error() << "\n";
    return 1;
  }
  return *exit_code;
}

}  // namespace kavun::app
