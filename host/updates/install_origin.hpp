#pragma once
// Who keeps the running program up to date. A program that the system's package manager
// installed (its file is listed in dpkg's database, as /usr/bin/kavun-music is after
// `dpkg -i`) is never replaced by the self-updater: dpkg's records would no longer match the
// files, and the next package upgrade would overwrite them anyway. Such a program still hears
// of new versions, but leaves installing them to the package manager. The portable bundle that
// `make release` builds keeps updating itself.
#include <filesystem>
#include <functional>

#include "bridge/command.hpp"

namespace kavun::updates {

enum class InstallOrigin {
  SelfUpdating,    // a portable bundle or a build tree: the updater installs updates
  PackageManager,  // installed from a package: updates come through the package manager
};

// dpkg's database: one "<package>.list" file per installed package, one installed path a line.
inline constexpr const char* kDpkgInfoDir = "/var/lib/dpkg/info";

// What installing answers for a program the package manager installed.
inline constexpr const char* kUpdateThroughPackageManager =
    "Update through the package manager: this copy of Kavun Music was installed by the "
    "system's package manager, which also installs its updates (for example: sudo apt update "
    "&& sudo apt upgrade)";

// Whether a file list in `info_dir` names `program`. Paths are compared after resolving
// symbolic links, so a program listed under /bin is found at /usr/bin on merged-/usr systems.
bool listed_by_dpkg(const std::filesystem::path& program, const std::filesystem::path& info_dir);

InstallOrigin install_origin_of(const std::filesystem::path& program,
                                const std::filesystem::path& dpkg_info_dir = kDpkgInfoDir);

// The running program's origin. A program whose path cannot be read counts as self-updating:
// the install then fails on its own, with that reason.
InstallOrigin running_install_origin();

// A check's answer as the page gets it: an offered update also says, as "packageManaged",
// whether the package manager installs it. Other answers are left as they are, and `origin`
// (which reads dpkg's lists) is only asked when an update is offered.
bridge::Json with_install_origin(bridge::Json answer, const std::function<InstallOrigin()>& origin);

}  // namespace kavun::updates
