#pragma once
// The host commands `check_for_updates` and `download_and_install_update`, and the same
// operations with their surroundings passed in, so they can run against a local server and a
// temporary install.
#include <functional>
#include <string>

#include "bridge/command.hpp"
#include "config/app_config.hpp"
#include "updates/install_origin.hpp"
#include "updates/updater.hpp"

namespace kavun {

bridge::CommandResult check_for_updates_command(const bridge::Json& args,
                                                bridge::CommandContext& context);
bridge::CommandResult download_and_install_update_command(const bridge::Json& args,
                                                          bridge::CommandContext& context);

namespace updates {

// Set ("1") in the environment of the program started again after an install: it takes the
// place of the instance that started it instead of asking that one to show its window.
inline constexpr const char* kRelaunchVariable = "KAVUN_RELAUNCHED_AFTER_UPDATE";

// The updater's options for a command run in `context`.
UpdaterOptions options_for(const bridge::CommandContext& context);

// {"available": false} or {"available": true, "body", "currentVersion", "version"}; fails with
// "Updater unavailable: " or "Update check failed: " and a detail.
bridge::CommandResult check_for_updates(const config::UpdaterSettings& settings,
                                        const std::string& current_version,
                                        const UpdaterOptions& options);

// What happens around an install: where it goes and how the program ends afterwards.
struct InstallHooks {
  std::function<Result<InstallTarget>()> target;  // resolved only once an update is offered
  std::function<void(int code)> exit;             // called with 0 after the relaunch
  // Who installs updates; when unset, or self-updating, the updater does.
  std::function<InstallOrigin()> origin = {};
};

// Checks, downloads, verifies, installs, starts the program again with its arguments and calls
// the exit hook. Fails with "Updater unavailable: ", "Already up to date",
// "Update check failed: ", "Install failed: " texts, or, for a program the package manager
// installed, with kUpdateThroughPackageManager before anything is downloaded.
bridge::CommandResult download_and_install_update(const config::UpdaterSettings& settings,
                                                  const std::string& current_version,
                                                  const UpdaterOptions& options,
                                                  const InstallHooks& hooks);

}  // namespace updates
}  // namespace kavun
