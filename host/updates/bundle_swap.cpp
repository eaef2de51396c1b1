#include "updates/bundle_swap.hpp"

#include <unistd.h>

#include "logging/log.hpp"
#include "updates/process.hpp"

namespace kavun::updates {
namespace {

namespace fs = std::filesystem;

// Run as root with the three paths as "$1" "$2" "$3"; the paths are never part of the script
// text. The new bundle becomes root's and loses group and other write rights, so no user can
// change what is installed in a protected folder. Exit 3: nothing was moved; 4: the new bundle
// could not be moved in (the old one is back in place).
constexpr const char* kSwapScript =
    "bundle=\"$1\"; replacement=\"$2\"; aside=\"$3\"\n"
    "chown -R -h 0:0 -- \"$replacement\" && chmod -R go-w -- \"$replacement\" || exit 3\n"
    "mv -f -- \"$bundle\" \"$aside\" || exit 3\n"
    "if mv -f -- \"$replacement\" \"$bundle\"; then rm -rf -- \"$aside\"; exit 0; fi\n"
    "mv -f -- \"$aside\" \"$bundle\"\n"
    "exit 4\n";

// osascript hands the paths over as a list and quotes each one for the shell.
constexpr const char* kAppleScript =
    "on run argv\n"
    "  try\n"
    "    do shell script \"/bin/sh -c \" & quoted form of (item 1 of argv) & \" kavun-update \" & "
    "quoted form of (item 2 of argv) & \" \" & quoted form of (item 3 of argv) & \" \" & "
    "quoted form of (item 4 of argv) with administrator privileges\n"
    "  on error errorText number errorNumber\n"
    "    if errorNumber is -128 then return \"cancelled\"\n"
    "    return \"failed\"\n"
    "  end try\n"
    "  return \"ok\"\n"
    "end run\n";

std::vector<std::string> elevated_command(const SwapPaths& paths, Elevation elevation,
                                          const std::vector<std::string>& prompt) {
  std::vector<std::string> argv = prompt;
  const auto bundle = paths.bundle.string();
  const auto replacement = paths.replacement.string();
  const auto aside = paths.aside.string();
  if (elevation == Elevation::AppleScript) {
    argv.insert(argv.end(), {"-e", kAppleScript, kSwapScript, bundle, replacement, aside});
  } else {
    argv.insert(argv.end(),
                {"/bin/sh", "-c", kSwapScript, "kavun-update", bundle, replacement, aside});
  }
  return argv;
}

}  // namespace

bool folder_writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::vector<std::string> default_prompt(Elevation elevation) {
  return elevation == Elevation::AppleScript ? std::vector<std::string>{"/usr/bin/osascript"}
                                             : std::vector<std::string>{"pkexec"};
}

Status<> swap_bundle(const SwapPaths& paths) {
  const auto log = logging::module("updater");
  std::error_code error;
  fs::rename(paths.bundle, paths.aside, error);
  if (error) {
    log->error("cannot move the installed bundle aside: {}", error.message());
    return fail(kMoveFailed);
  }
  fs::rename(paths.replacement, paths.bundle, error);
  if (!error) {
    fs::remove_all(paths.aside, error);  // leftovers are harmless; the swap already succeeded
    return Done{};
  }
  log->error("cannot move the new bundle into place: {}", error.message());
  std::error_code restore_error;
  fs::rename(paths.aside, paths.bundle, restore_error);
  if (restore_error) {
    log->error("cannot put the old bundle back from {}: {}", paths.aside.string(),
               restore_error.message());
  }
  return fail(kMoveFailed);
}

Status<> swap_bundle_elevated(const SwapPaths& paths, Elevation elevation,
                              const std::vector<std::string>& prompt) {
  const auto log = logging::module("updater");
  auto outcome = run_process(elevated_command(paths, elevation, prompt));
  if (!outcome) {
    log->error("cannot ask for administrator rights: {}", outcome.error());
    return fail(kMoveFailed);
  }
  if (elevation == Elevation::AppleScript) {
    if (outcome->output.starts_with("ok")) return Done{};
    if (outcome->output.starts_with("cancelled")) return fail(kAuthFailed);
    return fail(kMoveFailed);
  }
  switch (outcome->exit_code) {
    case 0:
      return Done{};
    case 126:  // pkexec: the prompt was dismissed or the user is not authorised
    case 127:  // pkexec: authentication failed
      return fail(kAuthFailed);
    default:
      log->error("the privileged move ended with status {}", outcome->exit_code);
      return fail(kMoveFailed);
  }
}

}  // namespace kavun::updates
