#pragma once
// The steps of an install after the check: fetching the package to a file, and putting the
// unpacked bundle in place of the installed one.
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "updates/bundle_swap.hpp"
#include "updates/folder_lock.hpp"
#include "updates/https_fetch.hpp"
#include "updates/platform.hpp"
#include "updates/temp_dir.hpp"
#include "updates/updater.hpp"

namespace kavun::updates {

// On Linux the installed folder must carry the install marker (see platform.hpp).
Status<> check_install_folder(const InstallTarget& target, const Platform& platform);

// A working folder for the download and the unpacked bundle, locked while the install runs.
struct StagingFolder {
  TempDir folder;
  FolderLock lock;
  bool beside_bundle;  // on the bundle's file system, where the swap is a rename
};

// Beside the bundle (kStagingPrefix + random) when its folder is writable, else in the
// system's temporary folder (the privileged swap then stages again, beside the bundle).
Result<StagingFolder> make_staging_folder(const InstallTarget& target);

// GET with "Accept: application/octet-stream" into `file`; a status that is not a success fails
// with "Download request failed with status: " + status.
Status<> download_package(const std::string& url, const TransportOptions& transport,
                          const std::filesystem::path& file, const DownloadProgress& progress);

// The package whose signature was checked, and the SHA-256 of the bytes that were checked.
struct VerifiedPackage {
  std::filesystem::path file;
  std::string sha256;
};

// Unpacks the verified package in the staging folder, checks the new bundle, and swaps it in
// for the target's: with the user's rights when the staging folder is beside the bundle, else
// through the privileged swap. `observe` sees the steps of a swap (tests stop there).
Status<> install_package(const VerifiedPackage& package, const InstallTarget& target,
                         const Platform& platform, const StagingFolder& staging,
                         const SwapObserver& observe = {});

}  // namespace kavun::updates
