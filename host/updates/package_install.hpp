#pragma once
// The steps of an install after the check: fetching the package to a file, and putting the
// unpacked bundle in place of the installed one.
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "updates/https_fetch.hpp"
#include "updates/platform.hpp"
#include "updates/temp_dir.hpp"
#include "updates/updater.hpp"

namespace kavun::updates {

// On Linux the installed folder must carry the install marker (see platform.hpp).
Status<> check_install_folder(const InstallTarget& target, const Platform& platform);

// A working folder for the download and the unpacked bundle: beside the bundle when its folder
// is writable (so the swap is a pair of renames), else in the system's temporary folder.
Result<TempDir> make_staging_folder(const InstallTarget& target);

// GET with "Accept: application/octet-stream" into `file`; a status that is not a success fails
// with "Download request failed with status: " + status.
Status<> download_package(const std::string& url, const TransportOptions& transport,
                          const std::filesystem::path& file, const DownloadProgress& progress);

// Unpacks the verified package under `staging` and swaps its bundle in for the target's.
Status<> install_package(const std::filesystem::path& package_file, const InstallTarget& target,
                         const Platform& platform, const std::filesystem::path& staging);

}  // namespace kavun::updates
