/*
 * Implements the two update commands the page calls. check_for_updates builds an Updater, asks it
 * for an offer, and turns the answer into JSON. download_and_install_update repeats the check and
 * refuses programs the package manager installed. It then resolves the install target, installs,
 * starts the program again with kRelaunchVariable set, and calls the exit hook. The *_command
 * wrappers take the settings, version and stop flag from the command context.
 */
#include "updates/update_commands.hpp"

#include "common/logging.hpp"
#include "updates/process.hpp"

namespace kavun {
namespace updates {
namespace {

constexpr const char* kUnavailable = "Updater unavailable: ";
constexpr const char* kCheckFailed = "Update check failed: ";
constexpr const char* kInstallFailed = "Install failed: ";

}  // namespace

// The platform's defaults, with transfers that end when the program does.
UpdaterOptions options_for(const bridge::CommandContext& context) {
  // Only the stop flag comes from the context; every other option keeps its default.
  UpdaterOptions options;
  options.stop = context.stop;
  return options;
}

namespace {

// The caller must pass an updater that was created successfully, since it is dereferenced without
// a check.
Result<std::optional<OfferedUpdate>> checked(const Result<Updater>& updater) {
  auto offered = updater->check();
  if (!offered) return fail(kCheckFailed + offered.error());
  return offered;
}

}  // namespace

bridge::CommandResult check_for_updates(const config::UpdaterSettings& settings,
                                        const std::string& current_version,
                                        const UpdaterOptions& options) {
  // Each command builds its own Updater, so nothing is shared between calls.
  const auto updater = Updater::create(settings, current_version, options);
  if (!updater) return fail(kUnavailable + updater.error());
  auto offered = checked(updater);
  if (!offered) return fail(offered.error());
  // No offer means an equal or older version, or an endpoint that answered 204.
  if (!*offered) return bridge::Json{{"available", false}};
  const auto& update = **offered;
  // nlohmann::json keeps object members sorted by name, as the page expects.
  return bridge::Json{{"available", true},
                      {"body", update.notes ? bridge::Json(*update.notes) : bridge::Json()},
                      {"currentVersion", update.current_version},
                      {"version", update.version}};
}

bridge::CommandResult download_and_install_update(const config::UpdaterSettings& settings,
                                                  const std::string& current_version,
                                                  const UpdaterOptions& options,
                                                  const InstallHooks& hooks) {
  const auto log = logging::module("updater");
  const auto updater = Updater::create(settings, current_version, options);
  if (!updater) return fail(kUnavailable + updater.error());
  // The check runs again rather than reusing an earlier answer, so what gets installed is what the
  // endpoint offers now.
  auto offered = checked(updater);
  if (!offered) return fail(offered.error());
  if (!*offered) return fail("Already up to date");
  // The origin is checked before the target is resolved or anything is downloaded; without an
  // origin hook, the updater installs.
  if (hooks.origin && hooks.origin() == InstallOrigin::PackageManager) {
    return fail(kUpdateThroughPackageManager);
  }
  // The target is resolved only after an offer exists, so a program outside a bundle can still
  // check for updates.
  const auto target = hooks.target();
  if (!target) return fail(kInstallFailed + target.error());
  // The page shows no download progress, so the callbacks only exist for the updater's sake.
  const DownloadProgress progress{.on_chunk = [](std::size_t, std::optional<std::uint64_t>) {},
                                  .on_finished = [] {}};
  if (auto installed = updater->download_and_install(**offered, *target, progress); !installed) {
    log->error("installing version {} failed: {}", (*offered)->version, installed.error());
    return fail(kInstallFailed + installed.error());
  }
  log->info("version {} is installed; restarting", (*offered)->version);
  // The program is started with its own arguments, with "KAVUN_RELAUNCHED_AFTER_UPDATE=1" placed
  // ahead of the inherited environment.
  if (auto started = spawn_program(target->program.string(), target->arguments,
                                   {std::string(kRelaunchVariable) + "=1"});
      !started) {
    // The new version stays installed and runs at the next start.
    return fail(std::string(kInstallFailed) +
                "the new version is installed but could not be started: " + started.error());
  }
  // The exit hook runs only after the new process has started; if the hook returns, the command
  // answers with empty JSON.
  hooks.exit(0);
  return bridge::Json();
}

}  // namespace updates

bridge::CommandResult check_for_updates_command(const bridge::Json&,
                                                bridge::CommandContext& context) {
  auto answer = updates::check_for_updates(context.config.updater, context.config.identity.version,
                                           updates::options_for(context));
  if (!answer) return answer;
  // A successful check answer is passed through with_install_origin along with
  // running_install_origin.
  return updates::with_install_origin(std::move(*answer), updates::running_install_origin);
}

bridge::CommandResult download_and_install_update_command(const bridge::Json&,
                                                          bridge::CommandContext& context) {
  const auto& platform = updates::current_platform();
  // The hooks capture platform and context by reference and are only called inside
  // download_and_install_update, while both are still alive.
  const updates::InstallHooks hooks{
      .target = [&platform] { return updates::InstallTarget::for_running_program(platform); },
      .exit = [&context](int code) { context.host.exit_app(code); },
      .origin = updates::running_install_origin};
  return updates::download_and_install_update(context.config.updater,
                                              context.config.identity.version,
                                              updates::options_for(context), hooks);
}

}  // namespace kavun
