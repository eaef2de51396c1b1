/*
 * Maps the build's operating system to one entry of a fixed table of platform descriptions, turns
 * an entry into the manifest keys to look up, and finds the folder an update replaces.
 * current_platform chooses the entry by OS family alone, so the arch never takes part in the
 * choice; platform_keys and locate_bundle take that entry as input.
 */
#include "updates/platform.hpp"

#include "platform/system.hpp"

namespace kavun::updates {

const std::vector<Platform>& platform_table() {
  // Built once, on the first call; the references handed out stay valid for the rest of the
  // program.
  static const std::vector<Platform> table = {
      {.os = "linux",
       .arch = "x86_64",
       .bundle_kind = "",
       .layout = BundleLayout::InstallFolder,
       .elevation = Elevation::Pkexec},
      {.os = "darwin",
       .arch = "x86_64",
       .bundle_kind = "app",
       .layout = BundleLayout::AppBundle,
       .elevation = Elevation::AppleScript},
  };
  return table;
}

const Platform& current_platform() {
  const std::string os = platform::os_family() == platform::OsFamily::MacOS ? "darwin" : "linux";
  for (const auto& entry : platform_table()) {
    if (entry.os == os) return entry;
  }
  // Reached only when no entry carries the computed name; the first entry is then returned.
  return platform_table().front();
}

std::vector<std::string> platform_keys(const Platform& platform) {
  const std::string plain = platform.os + "-" + platform.arch;
  if (platform.bundle_kind.empty()) return {plain};
  // For example, darwin/x86_64/"app" gives {"darwin-x86_64-app", "darwin-x86_64"}, while
  // linux/x86_64 with no kind gives only {"linux-x86_64"}.
  return {plain + "-" + platform.bundle_kind, plain};
}

Result<std::filesystem::path> locate_bundle(const Platform& platform,
                                            const std::filesystem::path& executable) {
  const auto program = executable.lexically_normal();
  if (!program.is_absolute() || !program.has_parent_path()) {
    return fail("cannot locate the application bundle from `" + program.string() + "`");
  }
  if (platform.layout == BundleLayout::InstallFolder) return program.parent_path();
  // Walks up from the program's folder and stops before the root, so the root itself is never
  // tested. For example, /Applications/K.app/Contents/MacOS/k tests MacOS, then Contents, then
  // K.app, and returns /Applications/K.app. The walk is textual, so symlinks are not resolved.
  for (auto folder = program.parent_path(); folder != folder.root_path();
       folder = folder.parent_path()) {
    if (folder.extension() == ".app") return folder;
  }
  return fail("the running program is not inside an application bundle: `" + program.string() +
              "`");
}

}  // namespace kavun::updates
