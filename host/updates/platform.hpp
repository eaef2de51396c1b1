#pragma once
// What the updater needs to know about the platform it runs on: the key that names its
// packages in the manifest, where the replaceable bundle sits around the running program,
// and how to ask for administrator rights when that bundle's folder is not writable.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kavun::updates {

// An install folder is only replaced when it carries this file, which every package has: the
// folder around a program run from a build tree or a shared folder such as /usr/bin must never
// be swapped out wholesale.
inline constexpr const char* kInstallMarker = ".kavun-bundle";

enum class BundleLayout {
  InstallFolder,  // the folder that holds the program (Linux)
  AppBundle,      // the enclosing ".app" folder, program in Contents/MacOS (macOS)
};

enum class Elevation {
  Pkexec,       // polkit's standard prompt
  AppleScript,  // the system's authorisation dialog through osascript
};

struct Platform {
  std::string os;           // "linux", "darwin"
  std::string arch;         // "x86_64"
  std::string bundle_kind;  // "app" for an application bundle; empty when there is no kind
  BundleLayout layout = BundleLayout::InstallFolder;
  Elevation elevation = Elevation::Pkexec;
};

// Every platform this program ships for.
const std::vector<Platform>& platform_table();
// The entry of the platform this build runs on.
const Platform& current_platform();

// Manifest keys to try, best first: "<os>-<arch>-<kind>" when the kind is known, then
// "<os>-<arch>".
std::vector<std::string> platform_keys(const Platform& platform);

// The bundle that an update replaces, found from the running program's path.
Result<std::filesystem::path> locate_bundle(const Platform& platform,
                                            const std::filesystem::path& executable);

}  // namespace kavun::updates
