/*
 * Runs an install's steps after the check. check_install_folder requires the marker.
 * make_staging_folder makes a locked working folder, and download_package fetches the package
 * under a size cap. install_package extracts the tar.gz into staging/unpacked, requires exactly
 * one top-level folder holding the program and any marker, and then swaps. When the staging folder
 * is beside the bundle, it uses swap_bundle and the old bundle goes to staging/previous, where
 * install recovery looks. Otherwise it calls swap_bundle_elevated with the verified package file
 * and its SHA-256.
 */
#include "updates/package_install.hpp"

#include <fstream>
#include <vector>

#include "common/logging.hpp"
#include "updates/archive_extract.hpp"
#include "updates/bundle_swap.hpp"
#include "updates/install_recovery.hpp"

namespace kavun::updates {
namespace {

namespace fs = std::filesystem;

// Far above any real package; stops a misbehaving server from filling the disk.
constexpr std::uint64_t kMaxPackageBytes = 1024ULL * 1024 * 1024;

// The package holds exactly one top-level folder: the new bundle (a ".app" folder on macOS).
Result<fs::path> unpacked_bundle(const fs::path& root, const Platform& platform) {
  std::vector<fs::path> entries;
  std::error_code error;
  // On a listing error the loop is empty; the error is checked after the loop.
  for (const auto& entry : fs::directory_iterator(root, error)) entries.push_back(entry.path());
  if (error) return fail("cannot list the unpacked package: " + error.message());
  // symlink_status rejects a link at the top level. A package holding the folder plus any other
  // file also fails.
  if (entries.size() != 1 || !fs::is_directory(fs::symlink_status(entries.front()))) {
    return fail("the package must hold exactly one application folder");
  }
  // Only the app-bundle layout requires the ".app" extension.
  if (platform.layout == BundleLayout::AppBundle && entries.front().extension() != ".app") {
    return fail("the package does not hold an application bundle");
  }
  return entries.front();
}

// The new bundle must carry the program that is started after the swap.
Status<> check_program(const fs::path& new_bundle, const InstallTarget& target) {
  // lexically_relative is purely textual. With bundle /opt/k and program /opt/k/bin/p it gives
  // bin/p. A program outside the bundle gives a path starting with "..", which fails.
  const auto relative = target.program.lexically_relative(target.bundle);
  if (relative.empty() || *relative.begin() == "..") {
    return fail("the program is not inside the bundle it belongs to");
  }
  const auto program = new_bundle / relative;
  const auto status = fs::symlink_status(program);
  // The program must be a regular file, not a link, with the owner's execute bit set.
  if (!fs::is_regular_file(status) ||
      (status.permissions() & fs::perms::owner_exec) == fs::perms::none) {
    return fail("the package does not contain the program `" + relative.string() + "`");
  }
  return Done{};
}

// The new install folder must stay updatable too.
Status<> check_new_marker(const fs::path& new_bundle, const Platform& platform) {
  if (platform.layout != BundleLayout::InstallFolder) return Done{};
  if (!fs::is_regular_file(fs::symlink_status(new_bundle / kInstallMarker))) {
    return fail("the package does not hold an install folder made for updates");
  }
  return Done{};
}

}  // namespace

Status<> check_install_folder(const InstallTarget& target, const Platform& platform) {
  if (platform.layout != BundleLayout::InstallFolder) return Done{};
  if (!fs::is_regular_file(target.bundle / kInstallMarker)) {
    return fail("the program does not run from an install folder made for updates: `" +
                target.bundle.string() + "`");
  }
  return Done{};
}

Result<StagingFolder> make_staging_folder(const InstallTarget& target) {
  const auto parent = target.bundle.parent_path();
  // A working folder beside the bundle is named with kStagingPrefix, so recovery can find it. A
  // folder in the temporary folder gets another prefix.
  const bool beside_bundle = folder_writable(parent);
  fs::path where = parent;
  if (!beside_bundle) {
    std::error_code error;
    where = fs::temp_directory_path(error);
    if (error) return fail("no temporary folder: " + error.message());
  }
  auto folder = TempDir::create(where, beside_bundle ? kStagingPrefix : "kavun-update-");
  if (!folder) return fail(folder.error());
  // The lock lives as long as the StagingFolder. Recovery skips any working folder it cannot lock.
  auto lock = FolderLock::take(folder->path());
  if (!lock) return fail("cannot lock the working folder: " + lock.error());
  return StagingFolder{std::move(*folder), std::move(*lock), beside_bundle};
}

Status<> download_package(const std::string& url, const TransportOptions& transport,
                          const fs::path& file, const DownloadProgress& progress) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot write the download to `" + file.string() + "`");
  std::uint64_t received = 0;
  const ChunkSink sink = [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    received += chunk.size();
    // received is counted before writing, so the chunk that crosses the cap is never written.
    // Returning false stops the transfer; a failed write stops it the same way.
    if (received > kMaxPackageBytes) return false;
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (progress.on_chunk) progress.on_chunk(chunk.size(), total);
    return static_cast<bool>(out);
  };
  auto reply = http_get(url, {"Accept: application/octet-stream"}, transport, sink);
  // Checked before the reply, so a transfer stopped by the cap reports the size as the reason
  // rather than whatever http_get answers.
  if (received > kMaxPackageBytes) return fail("the package is larger than any release can be");
  if (!reply) return fail("the download failed: " + reply.error());
  if (reply->status < 200 || reply->status >= 300) {
    return fail("Download request failed with status: " + std::to_string(reply->status));
  }
  // Closing flushes the stream, and a write error that shows up only then is caught by the check
  // below.
  out.close();
  if (!out) return fail("cannot write the download to `" + file.string() + "`");
  if (progress.on_finished) progress.on_finished();
  return Done{};
}

Status<> install_package(const VerifiedPackage& package, const InstallTarget& target,
                         const Platform& platform, const StagingFolder& staging,
                         const SwapObserver& observe) {
  const auto log = logging::module("updater");
  const auto unpack_root = staging.folder.path() / "unpacked";
  std::error_code error;
  fs::create_directory(unpack_root, error);
  if (error) return fail("cannot create the unpack folder: " + error.message());
  if (auto extracted = extract_tar_gz(package.file, unpack_root); !extracted) return extracted;
  auto new_bundle = unpacked_bundle(unpack_root, platform);
  if (!new_bundle) return fail(new_bundle.error());
  if (auto program = check_program(*new_bundle, target); !program) return program;
  if (auto marker = check_new_marker(*new_bundle, platform); !marker) return marker;

  if (staging.beside_bundle) {
    // The observer sees Staged before the swap begins.
    if (observe) observe(SwapStep::Staged);
    log->info("moving the new bundle into {}", target.bundle.string());
    // The aside path is staging/previous, the place install recovery looks for a bundle to put
    // back.
    return swap_bundle({.bundle = target.bundle,
                        .replacement = *new_bundle,
                        .aside = staging.folder.path() / kPreviousBundle},
                       observe);
  }
  log->info("the folder of {} is not writable; asking for administrator rights",
            target.bundle.string());
  // The target's own prompt is used when it has one; otherwise the default for the platform's
  // elevation method.
  const auto prompt = target.prompt.empty() ? default_prompt(platform.elevation) : target.prompt;
  // The privileged swap gets the verified package file and its SHA-256, not the folder unpacked
  // here.
  return swap_bundle_elevated(
      {.package = package.file, .sha256 = package.sha256, .bundle = target.bundle},
      platform.elevation, prompt);
}

}  // namespace kavun::updates
