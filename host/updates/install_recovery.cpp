/*
 * Cleans up after an install that stopped half-way. It scans the bundle's parent folder for
 * working folders (kStagingPrefix) and for set-aside bundles. Each leftover that no running
 * install holds locked is handled in turn: a set-aside bundle is put back if the bundle's path is
 * empty, and then the leftover is deleted. The entry for the running program finds its bundle
 * through locate_bundle. It goes on only for install folders that carry kInstallMarker, and it
 * logs each step under "updater".
 */
#include "updates/install_recovery.hpp"

#include "common/logging.hpp"
#include "platform/system.hpp"
#include "updates/bundle_swap.hpp"
#include "updates/folder_lock.hpp"

namespace kavun::updates {
namespace {

namespace fs = std::filesystem;

// symlink_status does not follow links, so a link to a folder does not count. Recovery therefore
// never renames or removes anything through a link.
bool is_real_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

// An empty bundle path takes back the bundle that waited at `previous`.
void restore(const fs::path& previous, const fs::path& bundle, std::vector<std::string>& done) {
  std::error_code error;
  // Restores only when nothing, not even a dangling link, sits at the bundle's path, and the
  // source is a real folder. After a completed exchange the old bundle is not moved back; it is
  // removed with its leftover.
  if (fs::exists(fs::symlink_status(bundle, error)) || !is_real_folder(previous)) return;
  fs::rename(previous, bundle, error);
  done.push_back(error ? "could not put back " + previous.string() + ": " + error.message()
                       : "put the previous bundle back from " + previous.string());
}

}  // namespace

std::vector<std::string> recover_interrupted_install(const fs::path& bundle) {
  std::vector<std::string> done;
  const fs::path parent = bundle.parent_path();
  // Without write access to the parent, nothing can be renamed or removed, so the answer is an
  // empty list.
  if (!folder_writable(parent)) return done;
  // Older versions set the old bundle aside beside it, as ".<name>.previous-<random>".
  const std::string old_aside = "." + bundle.filename().string() + ".previous-";
  std::error_code error;
  std::vector<fs::path> leftovers;
  // Leftovers are collected first and acted on afterwards. Renaming or removing entries during the
  // iteration would leave it unspecified which entries the iterator still reports.
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if ((name.starts_with(kStagingPrefix) || name.starts_with(old_aside)) &&
        is_real_folder(entry.path())) {
      leftovers.push_back(entry.path());
    }
  }
  for (const auto& leftover : leftovers) {
    const auto lock = FolderLock::take(leftover);
    if (!lock) continue;  // an install is running there
    const bool staging = leftover.filename().string().starts_with(kStagingPrefix);
    // A working folder keeps the old bundle in its "previous" subfolder. A set-aside folder is
    // itself the old bundle.
    restore(staging ? leftover / kPreviousBundle : leftover, bundle, done);
    // If restore moved the leftover itself into the bundle's place, nothing is left to remove.
    if (!fs::exists(leftover)) continue;
    fs::remove_all(leftover, error);
    done.push_back(error ? "could not remove " + leftover.string() + ": " + error.message()
                         : "removed " + leftover.string());
  }
  return done;
}

void recover_interrupted_install_of_running_program(const Platform& platform) {
  const auto program = platform::running_executable();
  if (!program) return;
  const auto bundle = locate_bundle(platform, *program);
  if (!bundle) return;
  if (platform.layout == BundleLayout::InstallFolder &&
      !fs::is_regular_file(*bundle / kInstallMarker)) {
    return;
  }
  for (const auto& step : recover_interrupted_install(*bundle)) {
    logging::module("updater")->info("Recovering an interrupted update: {}", step);
  }
}

}  // namespace kavun::updates
