#pragma once
// Putting a new application bundle in place of the running one: the running bundle is moved
// aside, the new one moved into its place, and the old one put back when that second move fails.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "updates/platform.hpp"

namespace kavun::updates {

inline constexpr const char* kMoveFailed = "Failed to move the new app into place";
inline constexpr const char* kAuthFailed = "Authentication failed or was cancelled";

struct SwapPaths {
  std::filesystem::path bundle;       // the installed bundle, replaced
  std::filesystem::path replacement;  // the unpacked new bundle
  std::filesystem::path aside;        // where the old bundle waits until the swap succeeded
};

// True when the current user may create and rename entries in `folder`.
bool folder_writable(const std::filesystem::path& folder);

// The swap with plain renames; all three paths must be on the same file system.
Status<> swap_bundle(const SwapPaths& paths);

// The same swap run by a shell with administrator rights, obtained through `elevation`;
// `prompt` is the program that asks for them (for example {"pkexec"}).
Status<> swap_bundle_elevated(const SwapPaths& paths, Elevation elevation,
                              const std::vector<std::string>& prompt);

// The prompt program of each elevation kind.
std::vector<std::string> default_prompt(Elevation elevation);

}  // namespace kavun::updates
