#include "updates/bundle_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/logging.hpp"
#include "common/regular_file.hpp"
#include "platform/system.hpp"
#include "updates/process.hpp"

namespace kavun::updates {
namespace {

namespace fs = std::filesystem;

// Run as root with the package, its SHA-256 and the bundle as "$1" "$2" "$3"; the paths are
// never part of the script text. Everything happens in a folder beside the bundle (one file
// system, so the swap is a rename) that mktemp makes for root alone, so nothing the user can
// write is installed after the check. Exit 3: nothing was changed; 4: the new bundle could
// not be moved in (the old one is back in place); 5: the package is not the one checked.
constexpr const char* kSwapScript =
    "package=\"$1\"; digest=\"$2\"; bundle=\"$3\"\n"
    "parent=$(dirname -- \"$bundle\")\n"
    // An earlier run that ended half-way: its old bundle goes back to an empty path, then its
    // folder goes.
    "for left in \"$parent\"/.kavun-update-*; do\n"
    "  [ -d \"$left\" ] && [ ! -L \"$left\" ] && [ -O \"$left\" ] || continue\n"
    "  if [ ! -e \"$bundle\" ] && [ -d \"$left/previous\" ]; then\n"
    "    mv -f -- \"$left/previous\" \"$bundle\"\n"
    "  fi\n"
    "  rm -rf -- \"$left\"\n"
    "done\n"
    "stage=$(mktemp -d \"$parent/.kavun-update-XXXXXX\") || exit 3\n"
    "cp -- \"$package\" \"$stage/package.tar.gz\" || { rm -rf -- \"$stage\"; exit 3; }\n"
    "if command -v sha256sum >/dev/null; then sum=sha256sum; else sum='shasum -a 256'; fi\n"
    "if ! printf '%s  %s\\n' \"$digest\" \"$stage/package.tar.gz\" | $sum -c --status; then\n"
    "  rm -rf -- \"$stage\"; exit 5\n"
    "fi\n"
    "mkdir -- \"$stage/unpacked\" &&\n"
    "  tar -xzf \"$stage/package.tar.gz\" -C \"$stage/unpacked\" --no-same-owner ||"
    " { rm -rf -- \"$stage\"; exit 3; }\n"
    "set -- \"$stage/unpacked\"/*\n"
    "if [ $# -ne 1 ] || [ ! -d \"$1\" ] || [ -L \"$1\" ]; then rm -rf -- \"$stage\"; exit 3; fi\n"
    "new=$1\n"
    "chown -R -h 0:0 -- \"$new\" && chmod -R go-w -- \"$new\" || { rm -rf -- \"$stage\"; exit 3; "
    "}\n"
    // One atomic exchange (renameat2 with RENAME_EXCHANGE) where the kernel and the file system
    // have it: the bundle's path is never empty.
    "case \"$(uname -s)-$(uname -m)\" in\n"
    "  Linux-x86_64) call=316 ;; Linux-aarch64) call=276 ;; *) call= ;;\n"
    "esac\n"
    "if [ -n \"$call\" ] && perl -e 'my ($n, $a, $b) = @ARGV;"
    " exit(syscall($n, -100, $a, -100, $b, 2) == 0 ? 0 : 1)' \"$call\" \"$new\" \"$bundle\";"
    " then\n"
    "  rm -rf -- \"$stage\"; exit 0\n"
    "fi\n"
    "mv -f -- \"$bundle\" \"$stage/previous\" || { rm -rf -- \"$stage\"; exit 3; }\n"
    "if mv -f -- \"$new\" \"$bundle\"; then rm -rf -- \"$stage\"; exit 0; fi\n"
    "mv -f -- \"$stage/previous\" \"$bundle\" && rm -rf -- \"$stage\"\n"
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
    "    if errorNumber is 5 then return \"changed\"\n"
    "    return \"failed\"\n"
    "  end try\n"
    "  return \"ok\"\n"
    "end run\n";

std::vector<std::string> elevated_command(const ElevatedSwap& swap, Elevation elevation,
                                          const std::vector<std::string>& prompt) {
  std::vector<std::string> argv = prompt;
  const auto package = swap.package.string();
  const auto bundle = swap.bundle.string();
  if (elevation == Elevation::AppleScript) {
    argv.insert(argv.end(), {"-e", kAppleScript, kSwapScript, package, swap.sha256, bundle});
  } else {
    argv.insert(argv.end(),
                {"/bin/sh", "-c", kSwapScript, "kavun-update", package, swap.sha256, bundle});
  }
  return argv;
}

// One-step swap: 0, or errno (EINVAL and the like when the file system or the kernel cannot
// exchange).
int exchange(const fs::path& a, const fs::path& b) { return platform::exchange_paths(a, b); }

bool cannot_exchange(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

Status<> swap_with_two_renames(const SwapPaths& paths, const SwapObserver& observe) {
  const auto log = logging::module("updater");
  std::error_code error;
  fs::rename(paths.bundle, paths.aside, error);
  if (error) {
    log->error("cannot move the installed bundle aside: {}", error.message());
    return fail(kMoveFailed);
  }
  if (observe) observe(SwapStep::MovedAside);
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

}  // namespace

bool folder_writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

std::vector<std::string> default_prompt(Elevation elevation) {
  return elevation == Elevation::AppleScript ? std::vector<std::string>{"/usr/bin/osascript"}
                                             : std::vector<std::string>{"pkexec"};
}

Status<> swap_bundle(const SwapPaths& paths, const SwapObserver& observe) {
  const int error = exchange(paths.replacement, paths.bundle);
  if (error == 0) {
    if (observe) observe(SwapStep::Exchanged);
    std::error_code ignored;
    fs::remove_all(paths.replacement, ignored);  // the old bundle now; the swap is done
    return Done{};
  }
  if (cannot_exchange(error)) return swap_with_two_renames(paths, observe);
  logging::module("updater")->error("cannot exchange the bundles: {}", os_error_text(error));
  return fail(kMoveFailed);
}

Status<> swap_bundle_elevated(const ElevatedSwap& swap, Elevation elevation,
                              const std::vector<std::string>& prompt) {
  const auto log = logging::module("updater");
  auto outcome = run_process(elevated_command(swap, elevation, prompt));
  if (!outcome) {
    log->error("cannot ask for administrator rights: {}", outcome.error());
    return fail(kMoveFailed);
  }
  if (elevation == Elevation::AppleScript) {
    if (outcome->output.starts_with("ok")) return Done{};
    if (outcome->output.starts_with("cancelled")) return fail(kAuthFailed);
    if (outcome->output.starts_with("changed")) return fail(kPackageChanged);
    return fail(kMoveFailed);
  }
  switch (outcome->exit_code) {
    case 0:
      return Done{};
    case 5:
      return fail(kPackageChanged);
    case 126:  // pkexec: the prompt was dismissed or the user is not authorised
    case 127:  // pkexec: authentication failed
      return fail(kAuthFailed);
    default:
      log->error("the privileged install ended with status {}", outcome->exit_code);
      return fail(kMoveFailed);
  }
}

}  // namespace kavun::updates
